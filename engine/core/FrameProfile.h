#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class Behaviour;
class EngineSystem;

// Where the frames' time goes, by layer (the physics step, the game's behaviours, the ad layer,
// the UI, ...), for benchmarks and `sinkhole --frame-profile`. Off by default: the frame loop then
// pays one predictable branch per callback. When on, the loop names the layer of every behaviour
// hook, routine step and system hook it calls; the steady clock is read only when the layer
// changes, and the time in between is charged to the layer that was running (the loop's own
// bookkeeping to "engine systems").
//
// A type's layer comes from the first rule whose prefix starts its (demangled) name, a leading
// "(anonymous namespace)::" left out; behaviours
// no rule names are "game behaviours", systems "engine systems". Main thread only.
class FrameProfile {
public:
    struct Rule {
        std::string typePrefix;  // "VelomarkAds::", "PhysicsWorld", ...
        std::string layer;       // the row it is counted in
    };
    struct Row {
        std::string layer;
        double seconds = 0.0;
    };

    // Starts counting from zero with these rules (earlier rules win).
    static void Start(std::vector<Rule> rules);
    static void Stop();
    static bool enabled() { return enabled_; }

    // Time per layer since Start (rows in order of first use; engine systems first), and the
    // frames counted.
    static std::vector<Row> Rows();
    static std::int64_t frames() { return frames_; }

    // Frame loop side. Enter makes `layer` the running one and returns the one before.
    static int Enter(int layer);
    static int LayerOf(const Behaviour* behaviour);
    static int LayerOf(const EngineSystem* system);
    static void CountFrame() { ++frames_; }
    static constexpr int kEngine = 0;

    // Runs a nested call in the callee's layer and gives the time after it back to the caller's.
    class Scope {
    public:
        explicit Scope(int layer) : previous_(enabled_ ? Enter(layer) : -1) {}
        ~Scope() {
            if (previous_ >= 0) Enter(previous_);
        }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        int previous_;
    };

private:
    static inline bool enabled_ = false;
    static inline std::int64_t frames_ = 0;
    static inline std::uint8_t generation_ = 0;  // changes with every Start: cached layers go stale
};
