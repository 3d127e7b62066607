#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Clock.h"
#include "engine/core/Routine.h"

class WebRequest;

namespace VelomarkAds {

// Small helpers of the ad layer: per-action time stamps under action + "_time" (seconds on
// the ad layer's local clock, TimeUtil), doubles stored as round-trip text, list shuffling,
// the packaged-assets address and asynchronous text reads. Main thread only.
class MobileUtils {
public:
    // Stores `value` as its shortest round-trip text ("0.1", "1e+20"); no flush.
    static void SetDouble(const std::string& key, double value);
    // The stored double; a missing key gives defaultValue, empty or unparseable text gives 0.
    static double GetDouble(const std::string& key, double defaultValue);
    static double GetDouble(const std::string& key) { return GetDouble(key, 0.0); }

    // The ad layer's local clock (TimeUtil) as seconds, days and milliseconds, with fraction.
    static double GetCurrentTime();
    static double GetCurrentTimeInDays();
    static double GetCurrentTimeInMills();

    static void SetActionTime(const std::string& action);
    static void SetActionTime(const std::string& action, double time);
    static double GetActionTime(const std::string& action);
    // 0 when the action was never stored; otherwise seconds since it.
    static double GetActionDeltaTime(const std::string& action);
    // Stored action: whether at least `time` whole seconds have passed. Never stored: true when
    // availableFirstTime (storing nothing); otherwise stores now and gives false.
    static bool IsActionAvailable(const std::string& action, int time, bool availableFirstTime);

    // An element at a uniformly random index; `arr` must not be empty.
    template <class T>
    static const T& GetRandom(const std::vector<T>& arr) {
        static thread_local std::mt19937 rng{std::random_device{}()};
        return arr[std::uniform_int_distribution<std::size_t>(0, arr.size() - 1)(rng)];
    }

    // Reorders in place with a generator seeded from the clock: for every index i, draws j in
    // [0, count - 1) (never the last index) and swaps i and j when they differ. The bias is
    // deliberate and kept: two elements always come back swapped.
    template <class T>
    static std::vector<T>& Shuffle(std::vector<T>& list) {
        const auto seed = static_cast<std::uint64_t>(Clock::Get().Now().time_since_epoch().count());
        std::mt19937_64 rng{seed};
        const std::size_t count = list.size();
        for (std::size_t i = 0; i < count; ++i) {
            std::size_t j = 0;
            if (count > 2) j = std::uniform_int_distribution<std::size_t>(0, count - 2)(rng);
            if (j != i) std::swap(list[i], list[j]);
        }
        return list;
    }

    // The address of the packaged assets, without a trailing slash. A phone build gives
    // "jar:file://" + the package file + "!/assets"; the desktop build has no package file and
    // gives the assets folder's file:// address (absolute and escaped, WebRequest::FileAddress),
    // which the web request reads the same way.
    static std::string GetStreamingAssetsPath();
    // Creates `path` with its missing parents.
    static void CreateDirectory(const std::string& path);
    // Reachable through the carrier's data network or a local area network.
    static bool IsInternetAvailable();
    // "OSX", "Windows", "iOS", "Android", "WebGL"; none for any other platform.
    static std::optional<std::string> GetPlatformName();
    // Asks the system to open `url`; an empty url does nothing.
    static void OpenURL(const std::string& url);

    // A routine (not started): waits for the end of the frame, GETs `path` with a 2 s time-out,
    // and calls action with the text ("" on any failure) after one more end of frame.
    static Routine AsyncGetTxtFromFile(std::string path, std::function<void(std::string)> action);
    // Sends a GET without waiting and hands the request over at once (nothing for an empty url);
    // then yields once.
    static Routine AsyncGetDataFromUrl(std::string url, std::function<void(std::shared_ptr<WebRequest>)> action);
    // GETs `url`, checking once per frame, and calls action with the text, or "" on an error or
    // an empty url.
    static Routine AsyncGetDataFromUrl(std::string url, std::function<void(std::string)> action);
    // As above, but an empty result (also for an empty url) is replaced by `defaultText` (the
    // text of the default resource) when that is present.
    static Routine AsyncGetDataFromUrl(std::string url, std::optional<std::string> defaultText,
                                       std::function<void(std::string)> action);
};

}  // namespace VelomarkAds
