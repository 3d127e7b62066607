#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

namespace CLI {
class App;
}

// Faults injected into a whole-app run for soak tests (scripts/soak.sh). Everything is off by
// default; a run without --chaos-* options behaves exactly as before.
//  - network: the reachability override flips to "not reachable" for part of every period and
//    back (the ad layer then refuses to request and reports the network state);
//  - clock: the virtual wall clock jumps back or forward by up to `clockJumpHours` at random
//    moments (days turn, intervals look negative, hourly refreshes fall due at once).
//  - background: the app goes to the background for 2 to 20 loop seconds at random moments and
//    comes back (a warm start: loading screen, app-open advert); never under a full-screen advert,
//    which on a phone already holds the app in the background until it closes;
//  - a full-screen ad that the chaos profile's viewer never closes ends the run after 600 loop
//    seconds, as a person would close the app (a normal quit; the soak starts the app again);
//    a run stuck with no ad on screen (a callback unanswered, or no level finished, for 900 loop
//    seconds) is reported as "chaos: stuck: ..." and ended the same way.
// Schedules run on unscaled loop time, from their own seeded generator, so the game's random
// numbers are the same with and without chaos. Every fault is appended to `logFile` as one JSON
// line, which the soak checker reads to know where the clock jumped.
struct ChaosOptions {
    double networkPeriodSeconds = 0.0;    // --chaos-network: > 0 turns the network flapping on
    double clockJumpHours = 0.0;          // --chaos-clock: > 0 turns clock jumps on (largest jump)
    double clockJumpEverySeconds = 90.0;  // --chaos-clock-every: mean loop seconds between jumps
    double backgroundEverySeconds = 0.0;  // --chaos-background: > 0: mean loop seconds between trips to the background
    std::uint64_t seed = 1;               // --chaos-seed (the app passes --seed when this is unset)
    bool seedSet = false;

    [[nodiscard]] bool Any() const {
        return networkPeriodSeconds > 0.0 || clockJumpHours > 0.0 || backgroundEverySeconds > 0.0;
    }
};

// Adds the --chaos-* options to the app's command line.
void AddChaosOptions(CLI::App& cli, ChaosOptions& options);

// Registers the chaos system with the engine (main thread, before the run). `dataDir`/soak/
// chaos.jsonl receives the fault log. A clock jump needs the virtual or manual clock; with the
// system clock it is reported and skipped. With `autoplay` the system also prints the "rss:
// after_level=1" line once the first level is completed. Nothing is registered when no fault is
// on and `autoplay` is false.
void StartChaos(const ChaosOptions& options, const std::filesystem::path& dataDir, bool autoplay);

// Counters of what chaos did so far (main thread).
struct ChaosStats {
    std::int64_t networkDrops = 0;
    std::int64_t clockJumps = 0;
    std::int64_t clockJumpsSkipped = 0;
    std::int64_t abandonedAds = 0;  // runs ended because an ad stayed on screen (see Chaos.cpp)
    std::int64_t stuckRuns = 0;     // runs ended because the game waited with no ad on screen
    std::int64_t backgroundTrips = 0;
};
[[nodiscard]] ChaosStats CurrentChaosStats();

// Configuration changes the ad layer applied in this process (after the first one it read), and
// how many of them found an advert of each format loading or on screen (interstitial, rewarded,
// rewarded interstitial, banner, app-open).
struct ChurnStats {
    std::int64_t applied = 0;
    std::array<std::int64_t, 5> whileLoading{};
    std::array<std::int64_t, 5> whileShowing{};
};
[[nodiscard]] ChurnStats CurrentChurnStats();

// Callbacks the game handed to MainAdsController that are still waiting (main thread).
[[nodiscard]] std::int64_t PanelCallbacksWaiting();

// The soak report lines the checker reads (printed to stdout, flushed):
//   "rss: after_level=1 kb=K" / "rss: end kb=K"   resident set size after level 1 / at the end
//   "callbacks: handed_in=.. answered=.. answered_twice=.. dropped=.. waiting=.. destroyed_at_shutdown=.."
//       as of the last frame (waiting: still unanswered then), answered_twice to the very end
//   "chaos: network_drops=.. clock_jumps=.. clock_jumps_skipped=.. abandoned_ads=.. stuck_runs=.."
//   "panel_callbacks: handed_in=.. answered=.. dropped=.. waiting=.."   the game's requests to
//       MainAdsController (dropped: destroyed without an answer)
//   "waits: longest_callback_wait_without_ad_s=S"   the longest stretch in which a game callback
//       (of the ad layer or of MainAdsController) waited with no full-screen ad on screen
//   "churn: applied=N loading_FORMAT=.. showing_FORMAT=.. ..."   configuration changes applied
//   "chaos: a full-screen ad stayed up for S s; the viewer closes the app"  (when that happens)
//   "chaos: stuck: ..."                                                     (when that happens)
// RSS from /proc/self/statm (0 where it cannot be read).
[[nodiscard]] std::int64_t ResidentKilobytes();
void PrintRssLine(const std::string& when);
void PrintSoakReport();
