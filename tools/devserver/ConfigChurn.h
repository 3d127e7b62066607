#pragma once

#include <cstdint>
#include <mutex>
#include <string>

namespace devserver {

// Configuration churn for soak runs: every answer to /config is the served file with a higher
// "version" and changed ad unit lists and pacing, drawn from a seed and the answer's number, so
// a run of the app sees its configuration change at every refresh:
//  - each format's ids are 1 to 3 of sandbox/<format>/1..4 in a new order (ids move between
//    positions, are added and removed), now and then with one written twice;
//  - each format is switched off (exe=0) in about one answer of five, and on again later;
//  - cache sizes, pass pauses, time-outs and the interstitial cap and interval change. Retry
//    counts stay high and pauses at most 30 s, so no format stops loading for good by design.
// The served file must be a JSON object in the server form (section strings). Thread-safe.
class ConfigChurn {
public:
    explicit ConfigChurn(std::uint64_t seed) : seed_(seed) {}

    // The next answer built from `served`; throws std::exception when `served` is not a JSON object.
    std::string Next(const std::string& served);
    // Answers built so far.
    [[nodiscard]] std::uint64_t Count() const;

private:
    const std::uint64_t seed_;
    mutable std::mutex mutex_;
    std::uint64_t count_ = 0;
};

}  // namespace devserver
