#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/ads/AdError.h"
#include "platform/ads/AdFormat.h"
#include "platform/ads/AdValue.h"
#include "platform/ads/Reward.h"

namespace SandboxAds {

// A closed range [min, max]; a profile may write a single number for min == max.
struct ValueRange {
    double min = 0.0;
    double max = 0.0;
    bool operator==(const ValueRange&) const = default;
};

// How the simulated viewer of a headless run treats a full-screen ad (and clicks on banners).
struct ViewerBehaviour {
    double watchToEnd = 0.9;                 // probability to stay until the countdown ends
    double click = 0.05;                     // probability to click once while the ad shows
    ValueRange skipAfterSeconds{1.0, 4.0};   // when a viewer who does not watch to the end closes
    ValueRange clickAfterSeconds{0.5, 3.0};  // when a clicking viewer clicks (kept inside the watch)
    ValueRange closeDelayMs{200.0, 800.0};   // from the end of the countdown to the close
    bool operator==(const ViewerBehaviour&) const = default;
};

// Faults injected for soak tests; all rates are probabilities per show or per event.
struct FailureInjection {
    double showFailureRate = 0.0;     // a show answers "failed to show"
    double duplicateEventRate = 0.0;  // an event is raised twice
    double neverCloseRate = 0.0;      // the viewer never closes the ad
    double foreignThreadRate = 0.0;   // stepped mode: an event is raised from a short-lived thread
    double afterCloseRate = 0.0;      // after a close, its closed and paid events come once more
    bool operator==(const FailureInjection&) const = default;
};

// One weighted mediation adapter of an ad unit's fill mix.
struct AdapterWeight {
    std::string className;
    double weight = 1.0;
    bool operator==(const AdapterWeight&) const = default;
};

// Everything the sandbox decides for one ad unit of one format.
struct AdUnitBehaviour {
    double fillRate = 0.9;
    ValueRange latencyMs{150.0, 900.0};
    std::vector<AdError> errors;          // one is picked at random when a request is not filled
    std::vector<AdapterWeight> adapters;  // who serves a filled request
    ValueRange ecpm{0.5, 6.0};            // currency units per 1000 impressions
    AdValue::PrecisionType precision = AdValue::PrecisionType::Estimated;
    std::string currency = "USD";
    double durationSeconds = 5.0;  // countdown of a full-screen ad; rewards need all of it
    Reward reward{"coins", 1.0};   // rewarded formats only
    ViewerBehaviour viewer;
    FailureInjection failures;
    bool operator==(const AdUnitBehaviour&) const = default;
};

// One adapter of the initialisation report.
struct InitAdapterSpec {
    std::string className;
    double readyRate = 1.0;
    ValueRange latencyMs{20.0, 200.0};
    std::string description = "Ready";
    std::string notReadyDescription = "Adapter timed out.";
    bool operator==(const InitAdapterSpec&) const = default;
};

class AdProfile;

// Result of reading a profile: the profile to use and every problem found. A file that cannot be
// read or is not a JSON object gives the built-in defaults; a bad field is reported by its path
// and keeps its default, the rest of the file still applies.
struct ProfileLoadResult;

// Behaviour of the sandbox network, from a JSON profile (see assets/ads/sandbox_profile.json).
// Layers, later ones win field by field: built-in defaults per format, "defaults", "formats"
// [format key], then the matching "ad_units" entries: glob patterns ('*' any text, '?' one
// character) from the least to the most specific (fewest literal characters first, then file
// order), an exact id last.
// Immutable after loading; copies share the parsed layers and may be read from any thread.
class AdProfile {
public:
    static constexpr const char* kMainAdapterClassName = "sandbox.ads.MobileAds";
    static constexpr const char* kDirectAdapterClassName = "sandbox.ads.SandboxAdapter";
    static constexpr const char* kUnityAdapterClassName = "sandbox.mediation.UnityAdsAdapter";
    static constexpr const char* kFacebookAdapterClassName = "sandbox.mediation.FacebookAdapter";

    // The built-in profile: every format fills, mixed adapters, modest latency.
    AdProfile();

    static ProfileLoadResult Parse(std::string_view jsonText, std::string_view sourceName = "profile");
    static ProfileLoadResult LoadFile(const std::filesystem::path& path);
    // LoadFile, and each problem written to the log as a warning.
    static AdProfile LoadFileOrDefaults(const std::filesystem::path& path);

    [[nodiscard]] AdUnitBehaviour Resolve(AdFormat format, std::string_view adUnitId) const;
    // Adapters of the initialisation report, the main adapter (kMainAdapterClassName) first.
    [[nodiscard]] const std::vector<InitAdapterSpec>& InitAdapters() const;
    // "init": {"slow_first_call": {"latency_ms": range}}: the first initialisation of a process
    // answers only after this long, and with the main adapter NotReady (a slow start whose late
    // report comes after a later call has reported Ready).
    [[nodiscard]] std::optional<ValueRange> SlowFirstInit() const;
    [[nodiscard]] std::optional<std::uint64_t> Seed() const;
    // Id of the sandbox device; a request configuration that lists it gets test ads.
    [[nodiscard]] const std::string& DeviceId() const;

    // True for a glob pattern ('*' and '?') that matches the whole id.
    static bool GlobMatch(std::string_view pattern, std::string_view text);

    struct Layers;

private:
    std::shared_ptr<const Layers> layers_;
};

struct ProfileLoadResult {
    AdProfile profile;
    std::vector<std::string> problems;
    [[nodiscard]] bool ok() const { return problems.empty(); }
};

}  // namespace SandboxAds
