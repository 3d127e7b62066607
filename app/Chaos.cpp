#include "app/Chaos.h"

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <system_error>

#include <unistd.h>

#include <CLI/CLI.hpp>

#include <nlohmann/json.hpp>

#include "adsdk/api/PrefsUtil.h"
#include "adsdk/config/AdConfigSerializer.h"
#include "adsdk/core/AdAppHelper.h"
#include "adsdk/core/AdAppHelperInternal.h"
#include "adsdk/recommend/RecommendFullPanel.h"
#include "engine/core/Clock.h"
#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/core/EngineSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/Time.h"
#include "engine/services/Application.h"
#include "game/autoplay/AutoPlayer.h"
#include "game/panels/MainAdsController.h"
#include "platform/ads/Sandbox.h"
#include "platform/analytics/AnalyticsSdk.h"

namespace {

ChaosStats g_stats;          // main thread only
ChurnStats g_churn;          // main thread only
double g_longestWait = 0.0;  // loop seconds; main thread only
// MainAdsController's ledger at the start of the last frame, before shutdown destroyed what still
// waited; main thread only.
MainAdsController::Ledger g_lastFramePanel;
// The callback ledger as it stood at the start of the last frame, before shutdown destroyed
// whatever was still waiting; main thread only.
std::optional<VelomarkAds::helper_detail::CallbackLedger::Snapshot> g_lastFrameLedger;

using SandboxAds::AdFormat;

// The formats in the order of the report, with the control block that switches each on.
struct WatchedFormat {
    AdFormat format;
    const char* ctrlKey;  // stored-form section of AdConfig
};
constexpr WatchedFormat kWatchedFormats[] = {
    {AdFormat::Interstitial, "ngs_ctrl"},
    {AdFormat::Rewarded, "video_ctrl"},
    {AdFormat::RewardedInterstitial, "reward_full_ctrl"},
    {AdFormat::Banner, "banner_ctrl"},
    {AdFormat::AppOpen, "open_ads_ctrl"},
};

std::size_t FormatIndex(AdFormat format) {
    for (std::size_t i = 0; i < std::size(kWatchedFormats); ++i)
        if (kWatchedFormats[i].format == format) return i;
    return 0;
}

// Watches the ad layer's active configuration. Each change that is applied (a refresh that
// differed, after start-up read the first one) is counted, with the formats that had an advert
// loading or on screen at that moment, and written to the sandbox ledger and the analytics
// stream ("soak_chaos" kind "config") with what the soak checker needs: which formats are
// switched on, the interstitial pacing and the report switches in force.
class ConfigWatch {
public:
    void Frame() {
        WatchDailyReset();  // from the first frame: the reset at start-up counts too
        if (!helper_) {
            // Found once it exists; Get() would create it before the start-up scene does.
            if (++framesSinceLook_ < 30) return;
            framesSinceLook_ = 0;
            helper_ = Ref<VelomarkAds::AdAppHelper>(FindObjectOfType<VelomarkAds::AdAppHelper>());
            if (!helper_) return;
        }
        // Start-up has read a configuration (a default one has version 0).
        if (!helper_->mIsInited || helper_->mAdConfig.mVersion <= 0) return;
        WatchLoadGate();
        const VelomarkAds::AdConfig& now = helper_->mAdConfig;
        if (last_ && now.Equals(*last_)) return;
        const bool first = !last_;
        last_ = now;
        Record(now, first);
    }

private:
    // The helper starts no load until ad_load_delay seconds of elapsed time have passed since it
    // started. The soak checker does not count that stretch as dead supply (it reports it).
    void WatchLoadGate() {
        const bool open = helper_->LoadDelayPassed();
        if (gateOpen_ && *gateOpen_ == open) return;
        gateOpen_ = open;
        SandboxAds::Sandbox::Annotate("load_gate", open ? R"("open":true)" : R"("open":false)");
    }

    // The helper starts a new day of interstitials (count 0) whenever it finds the stored day
    // of the month changed, which with a clock that jumps may be long after the jump. The checker
    // needs the moment: a "soak_chaos" event of kind "day_reset".
    void WatchDailyReset() {
        const int day = VelomarkAds::PrefsUtil::LastDay();
        if (lastDay_ && *lastDay_ != day) {
            const std::int64_t ms = Clock::Get().UnixMillis();
            AnalyticsSdk::LogEvent("soak_chaos", {{"kind", std::string("day_reset")},
                                                  {"before", ms},
                                                  {"after", ms},
                                                  {"day", static_cast<std::int64_t>(day)}});
        }
        lastDay_ = day;
    }

    void Record(const VelomarkAds::AdConfig& config, bool first) {
        const nlohmann::json stored = nlohmann::json::parse(VelomarkAds::AdConfigSerializer::Write(config, -1));
        nlohmann::json enabled = nlohmann::json::object();
        for (const WatchedFormat& f : kWatchedFormats) {
            const nlohmann::json& ctrl = stored.value(f.ctrlKey, nlohmann::json());
            const bool on = ctrl.is_object() && ctrl.value("exe", 0) == 1 && ctrl.value("admob", 0) > 0;
            enabled[std::string(SandboxAds::AdFormatKey(f.format))] = on;
        }
        nlohmann::json loading = nlohmann::json::array();
        nlohmann::json showing = nlohmann::json::array();
        const auto up = SandboxAds::Sandbox::ShowingFullScreenAd();
        if (!first) ++g_churn.applied;
        for (const WatchedFormat& f : kWatchedFormats) {
            const std::string key(SandboxAds::AdFormatKey(f.format));
            const bool isLoading = SandboxAds::Sandbox::Supply(f.format).loading > 0;
            const bool isShowing = f.format == AdFormat::Banner ? SandboxAds::Sandbox::VisibleBanners() > 0
                                                                : up && up->format == f.format;
            if (isLoading) loading.push_back(key);
            if (isShowing) showing.push_back(key);
            if (first) continue;
            const std::size_t i = FormatIndex(f.format);
            if (isLoading) ++g_churn.whileLoading[i];
            if (isShowing) ++g_churn.whileShowing[i];
        }
        const nlohmann::json& count = stored.value("ad_count_ctrl", nlohmann::json());
        const int exe = count.is_object() ? count.value("exe", 0) : 0;
        const int cap = count.is_object() ? count.value("full_ad_count", 0) : 0;
        const int interval = count.is_object() ? count.value("full_ad_interval", 0) : 0;
        const nlohmann::json logCtrl = stored.value("log_ctrl", nlohmann::json());
        nlohmann::json fields = {{"first", first},
                                 {"enabled", enabled},
                                 {"loading", loading},
                                 {"showing", showing},
                                 {"pacing", {exe, cap, interval}},
                                 {"log_ctrl", logCtrl}};
        std::string text = fields.dump();
        SandboxAds::Sandbox::Annotate("config", text.substr(1, text.size() - 2));
        AnalyticsSdk::LogEvent("soak_chaos", {{"kind", std::string("config")},
                                              {"first", static_cast<std::int64_t>(first ? 1 : 0)},
                                              {"exe", static_cast<std::int64_t>(exe)},
                                              {"cap", static_cast<std::int64_t>(cap)},
                                              {"interval", static_cast<std::int64_t>(interval)},
                                              {"log_ctrl", logCtrl.dump()}});
    }

    Ref<VelomarkAds::AdAppHelper> helper_;
    int framesSinceLook_ = 1000;
    std::optional<VelomarkAds::AdConfig> last_;
    std::optional<bool> gateOpen_;
    std::optional<int> lastDay_;
};

// Runs at the start of every frame, before the ad SDK's dispatch and the web requests, so a
// fault is in place for the whole frame that sees it. In autoplay runs it also prints the
// resident memory once the first level is completed (the soak's leak baseline).
class ChaosSystem : public EngineSystem {
public:
    ChaosSystem(const ChaosOptions& options, const std::filesystem::path& logFile, bool autoplay)
        : options_(options), random_(options.seed), watchLevels_(autoplay) {
        if (options_.Any()) {
            log_.open(logFile, std::ios::app);
            if (!log_) Debug::LogWarning("chaos: cannot write the fault log {}", logFile.string());
        }
        if (options_.networkPeriodSeconds > 0.0) nextNetworkChange_ = OfflineStartIn(0.0);
        if (options_.clockJumpHours > 0.0) nextClockJump_ = NextJumpAfter(0.0);
        if (options_.backgroundEverySeconds > 0.0) nextBackground_ = NextBackgroundAfter(0.0);
    }

    void BeginFrame() override {
        g_lastFrameLedger = VelomarkAds::helper_detail::CallbackLedger::Get().Read();
        g_lastFramePanel = MainAdsController::ledger();
        configWatch_.Frame();
        if (watchLevels_ && AutoPlayer::stats().levelsCompleted >= 1) {
            watchLevels_ = false;
            PrintRssLine("after_level=1");
        }
        if (!options_.Any()) return;
        if (!started_) {
            // On the first frame: the analytics backend is in place by then.
            started_ = true;
            const std::int64_t ms = Clock::Get().UnixMillis();
            Write("start", ms, ms, true);
        }
        const double now = Time::unscaledTimeAsDouble();
        WatchAbandonedAd(now);
        if (options_.networkPeriodSeconds > 0.0 && now >= nextNetworkChange_) FlipNetwork(now);
        if (options_.clockJumpHours > 0.0 && now >= nextClockJump_) {
            JumpClock();
            nextClockJump_ = NextJumpAfter(now);
        }
        if (options_.backgroundEverySeconds > 0.0 && now >= nextBackground_ && !quitting_) ToggleBackground(now);
    }

    void Shutdown() override {
        if (inBackground_) Engine::SetApplicationPaused(false);
        SandboxAds::Sandbox::Annotate("end", {});
        if (offline_) Application::SetInternetReachability(std::nullopt);
        log_.flush();
    }

private:
    // Offline for 20 % to 60 % of each period, starting somewhere in the period's first half.
    double OfflineStartIn(double periodStart) {
        periodStart_ = periodStart;
        std::uniform_real_distribution<double> at(0.0, 0.5);
        return periodStart + at(random_) * options_.networkPeriodSeconds;
    }

    void FlipNetwork(double now) {
        const std::int64_t ms = Clock::Get().UnixMillis();
        SandboxAds::Sandbox::Annotate("network", offline_ ? R"("online":true)" : R"("online":false)");
        if (!offline_) {
            offline_ = true;
            Application::SetInternetReachability(NetworkReachability::NotReachable);
            ++g_stats.networkDrops;
            std::uniform_real_distribution<double> share(0.2, 0.6);
            nextNetworkChange_ = now + share(random_) * options_.networkPeriodSeconds;
            Write("network", ms, ms, false);
        } else {
            offline_ = false;
            Application::SetInternetReachability(std::nullopt);
            Write("network", ms, ms, true);
            double nextPeriod = periodStart_ + options_.networkPeriodSeconds;
            if (nextPeriod < now) nextPeriod = now;
            nextNetworkChange_ = OfflineStartIn(nextPeriod);
        }
    }

    // The chaos profile has viewers who never close an ad. The game then waits for the close as
    // it would on a phone, until the person gives up and closes the app: after
    // kAbandonAfterSeconds with the same ad on screen the app quits normally (prefs saved), and
    // the soak starts it again for the levels still to play.
    // Without an ad on screen nothing should keep the game waiting that long: a game callback
    // still unanswered then, or no level finished, is a stuck run. It is reported ("chaos:
    // stuck: ...", which the soak checker fails on) and the app quits the same way, so the soak
    // goes on with a fresh start.
    void WatchAbandonedAd(double now) {
        const bool showing = SandboxAds::Sandbox::ShowingFullScreenAd().has_value();
        const int finished = AutoPlayer::stats().levelsCompleted + AutoPlayer::stats().attempts;
        if (finished != lastFinished_ || showing) {
            lastFinished_ = finished;
            progressSince_ = now;
        }
        const std::int64_t waiting = (g_lastFrameLedger ? g_lastFrameLedger->Waiting() : 0) + PanelCallbacksWaiting();
        if (waiting == 0 || showing) waitingSince_ = now;
        g_longestWait = std::max(g_longestWait, now - waitingSince_);
        if (!showing) {
            adSince_.reset();
        } else if (!adSince_) {
            adSince_ = now;
        }
        if (quitting_) return;
        if (adSince_ && now - *adSince_ >= kAbandonAfterSeconds) {
            ++g_stats.abandonedAds;
            QuitBecause("abandon", "chaos: a full-screen ad stayed up for %.0f s; the viewer closes the app\n",
                        now - *adSince_);
        } else if (now - waitingSince_ >= kStuckAfterSeconds) {
            ++g_stats.stuckRuns;
            QuitBecause("stuck_callback",
                        "chaos: stuck: a game callback has waited %.0f s with no ad on screen; the app is closed\n",
                        now - waitingSince_);
        } else if (now - progressSince_ >= kStuckAfterSeconds &&
                   Registry<VelomarkAds::RecommendFullPanel>::FirstActive() != nullptr) {
            // The cross-promotion interstitial is a panel of ours, not an SDK ad: it pauses the
            // game (time scale 0) until someone presses its close button.
            ++g_stats.stuckRuns;
            QuitBecause("stuck_promo",
                        "chaos: stuck: the recommended-app panel has been open for %.0f s and nothing closes it "
                        "(game paused); the app is closed\n",
                        now - progressSince_);
        } else if (now - progressSince_ >= kStuckAfterSeconds) {
            ++g_stats.stuckRuns;
            QuitBecause("stuck_game",
                        "chaos: stuck: no level finished or lost for %.0f s with no ad on screen; the app is closed\n",
                        now - progressSince_);
        }
    }

    void QuitBecause(const char* kind, const char* format, double seconds) {
        quitting_ = true;
        const std::int64_t ms = Clock::Get().UnixMillis();
        Write(kind, ms, ms, !offline_);
        std::printf(format, seconds);
        std::fflush(stdout);
        Engine::Quit();
    }

    double NextBackgroundAfter(double now) {
        std::exponential_distribution<double> wait(1.0 / options_.backgroundEverySeconds);
        return now + wait(random_);
    }

    void ToggleBackground(double now) {
        // On a phone a full-screen advert is an activity over the game: while one is up the app
        // is already in the background, and it comes back only once the advert closes. So no
        // trip starts or ends under an advert (the headless loop keeps running meanwhile).
        if (SandboxAds::Sandbox::ShowingFullScreenAd()) {
            nextBackground_ = now + 1.0;
            return;
        }
        const std::int64_t ms = Clock::Get().UnixMillis();
        inBackground_ = !inBackground_;
        SandboxAds::Sandbox::Annotate("paused", inBackground_ ? R"("paused":true)" : R"("paused":false)");
        Write(inBackground_ ? "background" : "foreground", ms, ms, !offline_);
        Engine::SetApplicationPaused(inBackground_);
        if (inBackground_) {
            ++g_stats.backgroundTrips;
            std::uniform_real_distribution<double> away(2.0, 20.0);
            nextBackground_ = now + away(random_);
        } else {
            nextBackground_ = NextBackgroundAfter(now);
        }
    }

    double NextJumpAfter(double now) {
        std::exponential_distribution<double> wait(1.0 / options_.clockJumpEverySeconds);
        return now + wait(random_);
    }

    // A jump of a quarter of an hour up to clockJumpHours, back or forward with equal odds; a
    // clock that stands behind where it started is set forward (as a person, or the network
    // time, puts a clock that was set back right again), so it is not behind most of the time.
    void JumpClock() {
        Clock& clock = Clock::Get();
        const std::int64_t before = clock.UnixMillis();
        if (clock.mode() == Clock::Mode::System) {
            ++g_stats.clockJumpsSkipped;
            if (!warned_) Debug::LogWarning("chaos: the system clock cannot jump; run with the virtual clock");
            warned_ = true;
            return;
        }
        const double smallest = std::min(0.25, options_.clockJumpHours);
        std::uniform_real_distribution<double> hours(smallest, options_.clockJumpHours);
        std::bernoulli_distribution back(0.5);
        double jumpHours = hours(random_);
        if (back(random_) && jumpOffsetHours_ >= 0.0) jumpHours = -jumpHours;
        jumpOffsetHours_ += jumpHours;
        // The device clock set by hand: the wall time moves, elapsed (monotonic) time does not.
        const auto jump = std::chrono::milliseconds(
            static_cast<std::int64_t>(std::llround(jumpHours * 3600.0 * 1000.0)));
        clock.SetWallClock(clock.Now() + jump);
        ++g_stats.clockJumps;
        Write("clock", before, clock.UnixMillis(), !offline_);
    }

    // {"kind":"clock","before":ms,"after":ms,"loop_s":s,"online":true}; ms are Unix ms on Clock.
    // The same fact goes into the analytics stream as a "soak_chaos" event, so the checker sees
    // it in order with the ad layer's events (the clock alone cannot order them once it jumps).
    void Write(const char* kind, std::int64_t before, std::int64_t after, bool online) {
        AnalyticsSdk::LogEvent(kAnalyticsEvent, {{"kind", std::string(kind)},
                                                 {"before", before},
                                                 {"after", after},
                                                 {"online", static_cast<std::int64_t>(online ? 1 : 0)}});
        if (!log_) return;
        char line[256];
        std::snprintf(
            line, sizeof line,
            "{\"kind\":\"%s\",\"pid\":%d,\"before\":%" PRId64 ",\"after\":%" PRId64 ",\"loop_s\":%.3f,\"online\":%s}\n",
            kind, static_cast<int>(::getpid()), before, after, Time::unscaledTimeAsDouble(), online ? "true" : "false");
        log_ << line;
        log_.flush();  // the checker reads the log after a crash too
    }

    static constexpr const char* kAnalyticsEvent = "soak_chaos";
    static constexpr double kAbandonAfterSeconds = 600.0;  // loop seconds
    static constexpr double kStuckAfterSeconds = 900.0;    // loop seconds; the longest level takes ~60

    ChaosOptions options_;
    ConfigWatch configWatch_;
    std::mt19937_64 random_;
    std::ofstream log_;
    bool offline_ = false;
    bool warned_ = false;
    double jumpOffsetHours_ = 0.0;  // sum of the jumps so far
    bool inBackground_ = false;
    double nextBackground_ = 0.0;
    bool started_ = false;
    bool watchLevels_ = false;
    bool quitting_ = false;
    std::optional<double> adSince_;  // loop seconds when the ad now on screen came up
    double progressSince_ = 0.0;     // loop seconds of the last finished level or attempt
    double waitingSince_ = 0.0;      // loop seconds since a callback waits with no ad on screen
    int lastFinished_ = -1;
    double periodStart_ = 0.0;
    double nextNetworkChange_ = 0.0;
    double nextClockJump_ = 0.0;
};

}  // namespace

void AddChaosOptions(CLI::App& cli, ChaosOptions& options) {
    cli.add_option("--chaos-network", options.networkPeriodSeconds,
                   "Soak: the network goes away for part of every PERIOD loop seconds")
        ->check(CLI::PositiveNumber);
    cli.add_option("--chaos-clock", options.clockJumpHours,
                   "Soak: the virtual clock jumps back or forward by up to HOURS at random moments")
        ->check(CLI::PositiveNumber);
    cli.add_option("--chaos-clock-every", options.clockJumpEverySeconds,
                   "Soak: mean loop seconds between two clock jumps")
        ->check(CLI::PositiveNumber)
        ->capture_default_str();
    cli.add_option("--chaos-background", options.backgroundEverySeconds,
                   "Soak: the app goes to the background for a few seconds, on average every SECONDS loop seconds")
        ->check(CLI::PositiveNumber);
    cli.add_option_function<std::uint64_t>(
        "--chaos-seed",
        [&options](std::uint64_t seed) {
            options.seed = seed;
            options.seedSet = true;
        },
        "Soak: seed of the fault schedule (default: --seed)");
}

void StartChaos(const ChaosOptions& options, const std::filesystem::path& dataDir, bool autoplay) {
    if (!options.Any() && !autoplay) return;
    std::error_code ec;
    if (options.Any()) std::filesystem::create_directories(dataDir / "soak", ec);
    Engine::AddSystem(std::make_unique<ChaosSystem>(options, dataDir / "soak" / "chaos.jsonl", autoplay), -1000);
}

ChaosStats CurrentChaosStats() { return g_stats; }
ChurnStats CurrentChurnStats() { return g_churn; }

std::int64_t PanelCallbacksWaiting() {
    const MainAdsController::Ledger& ledger = MainAdsController::ledger();
    return ledger.handedIn - ledger.answered - ledger.dropped;
}

std::int64_t ResidentKilobytes() {
    std::ifstream statm("/proc/self/statm");
    std::int64_t sizePages = 0;
    std::int64_t residentPages = 0;
    if (!(statm >> sizePages >> residentPages)) return 0;
    const long pageBytes = ::sysconf(_SC_PAGESIZE);
    return residentPages * (pageBytes > 0 ? pageBytes : 4096) / 1024;
}

void PrintRssLine(const std::string& when) {
    std::printf("rss: %s kb=%" PRId64 "\n", when.c_str(), ResidentKilobytes());
    std::fflush(stdout);
}

void PrintSoakReport() {
    // Callbacks still waiting when the run ended are destroyed by the shutdown; they count as
    // waiting, not as dropped by the ad layer.
    const auto final = VelomarkAds::helper_detail::CallbackLedger::Get().Read();
    const auto atEnd = g_lastFrameLedger.value_or(final);
    std::printf("callbacks: handed_in=%" PRId64 " answered=%" PRId64 " answered_twice=%" PRId64 " dropped=%" PRId64
                " waiting=%" PRId64 " destroyed_at_shutdown=%" PRId64 "\n",
                atEnd.handedIn, atEnd.answered, final.answeredTwice, atEnd.dropped, atEnd.Waiting(),
                final.dropped - atEnd.dropped);
    const ChaosStats chaos = CurrentChaosStats();
    std::printf("chaos: network_drops=%" PRId64 " clock_jumps=%" PRId64 " clock_jumps_skipped=%" PRId64
                " abandoned_ads=%" PRId64 " stuck_runs=%" PRId64 " background_trips=%" PRId64 "\n",
                chaos.networkDrops, chaos.clockJumps, chaos.clockJumpsSkipped, chaos.abandonedAds, chaos.stuckRuns,
                chaos.backgroundTrips);
    // As of the last frame, like the ad layer's figures: what shutdown destroyed still counts as waiting.
    const MainAdsController::Ledger& panel = g_lastFramePanel;
    std::printf("panel_callbacks: handed_in=%" PRId64 " answered=%" PRId64 " dropped=%" PRId64 " waiting=%" PRId64 "\n",
                panel.handedIn, panel.answered, panel.dropped, panel.handedIn - panel.answered - panel.dropped);
    std::printf("waits: longest_callback_wait_without_ad_s=%.1f\n", g_longestWait);
    const ChurnStats churn = CurrentChurnStats();
    std::printf("churn: applied=%" PRId64, churn.applied);
    for (const WatchedFormat& f : kWatchedFormats) {
        const std::size_t i = FormatIndex(f.format);
        const std::string key(SandboxAds::AdFormatKey(f.format));
        std::printf(" loading_%s=%" PRId64 " showing_%s=%" PRId64, key.c_str(), churn.whileLoading[i], key.c_str(),
                    churn.whileShowing[i]);
    }
    std::printf("\n");
    std::fflush(stdout);
}
