/*
 * Charges steady-clock time to named rows, one row running at a time. LayerOf maps an object's
 * dynamic type to a row index through Classify and keeps the answer in the object; Enter closes
 * the interval of the row that was running and opens one for the new row. Start has to come first,
 * since it creates row 0 and turns enabled_ on; while that flag is off, Enter changes nothing.
 */
#include "engine/core/FrameProfile.h"

#include <cxxabi.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>

#include "engine/core/Behaviour.h"
#include "engine/core/EngineSystem.h"

namespace {
using Clock = std::chrono::steady_clock;

struct State {
    std::vector<FrameProfile::Rule> rules;
    std::vector<FrameProfile::Row> rows;  // [0] engine systems
    std::unordered_map<std::type_index, int> layerOfType;
    int current = FrameProfile::kEngine;
    Clock::time_point since{};
};

State& S() {
    static State state;
    return state;
}

int RowNamed(const std::string& name) {
    State& s = S();
    for (std::size_t i = 0; i < s.rows.size(); ++i) {
        if (s.rows[i].layer == name) return static_cast<int>(i);
    }
    s.rows.push_back({name, 0.0});
    return static_cast<int>(s.rows.size() - 1);
}

std::string Demangled(const std::type_info& type) {
    int status = 0;
    // __cxa_demangle returns a malloc'ed buffer, hence std::free as the deleter; if it fails, the
    // raw type name is used.
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}

int Classify(const std::type_info& type, const char* fallback) {
    State& s = S();
    auto found = s.layerOfType.find(std::type_index(type));
    if (found != s.layerOfType.end()) return found->second;
    std::string name = Demangled(type);
    constexpr std::string_view kAnonymous = "(anonymous namespace)::";
    if (name.rfind(kAnonymous, 0) == 0) name.erase(0, kAnonymous.size());
    int layer = -1;
    for (const FrameProfile::Rule& rule : s.rules) {
        if (name.rfind(rule.typePrefix, 0) == 0) {
            layer = RowNamed(rule.layer);
            break;
        }
    }
    if (layer < 0) layer = RowNamed(fallback);
    s.layerOfType.emplace(std::type_index(type), layer);
    return layer;
}
}  // namespace

void FrameProfile::Start(std::vector<Rule> rules) {
    State& s = S();
    s.rules = std::move(rules);
    s.rows.clear();
    s.layerOfType.clear();
    // Must be the first row after the clear, so that it gets index 0, the value of kEngine.
    RowNamed("engine systems");
    s.current = kEngine;
    s.since = Clock::now();
    frames_ = 0;
    ++generation_;
    enabled_ = true;
}

void FrameProfile::Stop() {
    if (!enabled_) return;
    // Enter ignores calls once enabled_ is false, so the switch back to row 0 has to come first.
    Enter(kEngine);
    enabled_ = false;
}

std::vector<FrameProfile::Row> FrameProfile::Rows() {
    if (enabled_) Enter(S().current);  // bring the running layer up to now
    return S().rows;
}

int FrameProfile::Enter(int layer) {
    State& s = S();
    const int previous = s.current;
    if (layer == previous || !enabled_) return previous;
    const Clock::time_point now = Clock::now();
    // For example, if row 0 runs from 0 ms and Enter(2) comes at 3 ms, row 0 gains 0.003 s;
    // Enter(0) at 5 ms then gives row 2 its 0.002 s.
    s.rows[static_cast<std::size_t>(previous)].seconds += std::chrono::duration<double>(now - s.since).count();
    s.since = now;
    s.current = layer;
    return previous;
}

int FrameProfile::LayerOf(const Behaviour* behaviour) {
    // Start clears the rows, so an index cached under an earlier generation may name another row
    // or none; the type is classified again.
    if (behaviour->profileLayer_ < 0 || behaviour->profileGeneration_ != generation_) {
        behaviour->profileLayer_ = static_cast<std::int16_t>(Classify(typeid(*behaviour), "game behaviours"));
        behaviour->profileGeneration_ = generation_;
    }
    return behaviour->profileLayer_;
}

int FrameProfile::LayerOf(const EngineSystem* system) {
    if (system->profileLayer_ < 0 || system->profileGeneration_ != generation_) {
        system->profileLayer_ = static_cast<std::int16_t>(Classify(typeid(*system), "engine systems"));
        system->profileGeneration_ = generation_;
    }
    return system->profileLayer_;
}
