/*
 * Turns a served configuration into a numbered variation by replacing the version, the pacing
 * section and each format's control and id sections. Next takes its number under the lock and then
 * draws from a generator of its own, so concurrent calls share nothing but the counter. Keys it
 * does not replace pass through in their original order.
 */
#include "tools/devserver/ConfigChurn.h"

#include <algorithm>
#include <array>
#include <random>
#include <stdexcept>
#include <vector>

#include <nlohmann/json.hpp>

namespace devserver {
namespace {

struct FormatKeys {
    const char* ctrl;      // control section
    const char* ids;       // live id section
    const char* unitBase;  // ids are unitBase + 1..4
    const char* position;  // the position name after the comma
};

// The formats draw from one generator in this order, so moving or adding a row changes the answers
// a given seed produces.
constexpr std::array<FormatKeys, 5> kFormats{{
    {"ngs_ctrl", "admob_position_mediation_full_ids", "sandbox/interstitial/", "full"},
    {"video_ctrl", "admob_position_mediation_video_ids", "sandbox/rewarded/", "video"},
    {"banner_ctrl", "admob_position_mediation_banner_ids", "sandbox/banner/", "banner"},
    {"open_ads_ctrl", "admob_position_mediation_openad_ids", "sandbox/appopen/", "openad"},
    {"reward_full_ctrl", "admob_position_mediation_reward_full_ids", "sandbox/rewarded_interstitial/", "reward_full"},
}};

template <class T, std::size_t N>
T Pick(std::mt19937_64& rng, const std::array<T, N>& values) {
    // The distribution includes both ends, hence N - 1; N must be at least 1.
    return values[std::uniform_int_distribution<std::size_t>(0, N - 1)(rng)];
}

bool Chance(std::mt19937_64& rng, double p) { return std::uniform_real_distribution<double>(0.0, 1.0)(rng) < p; }

// Block("exe", 1) gives "{exe=1}"; a section string is several of these joined.
std::string Block(const char* key, long long value) {
    return std::string("{") + key + "=" + std::to_string(value) + "}";
}

// If the shuffle starts 3, 1 and two ids are taken, the banner section is
// "{count=2}{pos1=sandbox/banner/3;sandbox/banner/1,banner}".
std::string IdSection(std::mt19937_64& rng, const FormatKeys& f) {
    std::vector<int> pool{1, 2, 3, 4};
    std::shuffle(pool.begin(), pool.end(), rng);
    const auto count = std::uniform_int_distribution<std::size_t>(1, 3)(rng);
    std::vector<int> ids(pool.begin(), pool.begin() + static_cast<std::ptrdiff_t>(count));
    // The repeated id goes to the end and is included in count, so a list has at most four
    // entries.
    if (Chance(rng, 0.2)) ids.push_back(ids[std::uniform_int_distribution<std::size_t>(0, ids.size() - 1)(rng)]);
    std::string list;
    for (const int id : ids) list += (list.empty() ? "" : ";") + std::string(f.unitBase) + std::to_string(id);
    return Block("count", static_cast<long long>(ids.size())) + "{pos1=" + list + "," + f.position + "}";
}

}  // namespace

std::string ConfigChurn::Next(const std::string& served) {
    nlohmann::ordered_json doc = nlohmann::ordered_json::parse(served);
    if (!doc.is_object()) throw std::runtime_error("the served configuration is not a JSON object");
    std::uint64_t n = 0;
    {
        // The number is taken after the input has been checked, so a refused input does not use
        // one up.
        std::lock_guard lock(mutex_);
        n = ++count_;
    }
    // The stream depends on the seed and the number alone, not on which thread asks: seed 5 with
    // answer 1 gives 5000016.
    std::mt19937_64 rng(seed_ * 1'000'003u + n);
    long long version = 0;
    // A version that is missing, not a string or not a number counts as 0.
    if (doc.contains("version") && doc["version"].is_string()) {
        try {
            version = std::stoll(doc["version"].get<std::string>());
        } catch (const std::exception&) {
            version = 0;
        }
    }
    // Added to the served version, not to the last answer: a served "12" yields 13, then 14.
    doc["version"] = std::to_string(version + static_cast<long long>(n));
    for (const FormatKeys& f : kFormats) {
        const bool on = !Chance(rng, 0.2);
        doc[f.ctrl] = Block("exe", on ? 1 : 0) + Block("admob", 100) +
                      Block("ad_max_cache_count", Pick(rng, std::array<int, 2>{1, 2})) +
                      Block("ad_loop_interval_time", Pick(rng, std::array<int, 3>{10, 20, 30})) +
                      Block("ad_request_time_out", Pick(rng, std::array<int, 3>{10, 20, 30})) +
                      Block("ad_retry_count", 1000) + Block("ad_request_min_interval", 1);
        doc[f.ids] = IdSection(rng, f);
    }
    doc["ad_count_ctrl"] = Block("exe", 1) + Block("full_ad_count", Pick(rng, std::array<int, 4>{3, 5, 10, 20})) +
                           Block("full_ad_interval", Pick(rng, std::array<int, 4>{10000, 20000, 30000, 45000})) +
                           Block("recommend_ad_interval", 60000);
    return doc.dump(2);
}

std::uint64_t ConfigChurn::Count() const {
    std::lock_guard lock(mutex_);
    return count_;
}

}  // namespace devserver
