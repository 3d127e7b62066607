/*
 * Lets ad tests run without real waiting or chance. Start parses a profile and starts the sandbox
 * with a fixed seed, RunFor moves the clock and pumps frames, and EventLog turns ad callbacks into
 * short strings whose order a test can compare.
 */
#pragma once

// Shared fixture of the sandbox ads tests: stepped delivery on the manual clock.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/Clock.h"
#include "platform/ads/HeadlessAdPresenter.h"
#include "platform/ads/MobileAdsEventExecutor.h"
#include "platform/ads/RewardedAd.h"
#include "platform/ads/RewardedInterstitialAd.h"
#include "platform/ads/Sandbox.h"
#include "platform/ads/StandardFullScreenAd.h"

namespace SandboxAds::Testing {

// A profile where everything is certain: fills, latency 100 ms, eCPM 4, the viewer watches to
// the end without clicking; `extra` is merged into "defaults" (a JSON object's members).
inline std::string CertainProfile(const std::string& extra = "") {
    // extra holds bare members without braces. The comma is added only when there are some, since
    // a trailing comma would be invalid JSON; the last two braces close "defaults" and the root.
    return R"({"defaults": {"fill_rate": 1, "latency_ms": 100, "ecpm": 4, "duration_s": 5,
               "viewer": {"watch_to_end": 1, "click": 0, "close_delay_ms": 300}, "adapters": {"sandbox.ads.SandboxAdapter": 1})" +
           (extra.empty() ? std::string() : ", " + extra) + "}}";
}

// Thread-safe list of event names.
class EventLog {
public:
    void Add(std::string name) {
        std::lock_guard lock(mutex_);
        events_.push_back(std::move(name));
    }
    void Clear() {
        std::lock_guard lock(mutex_);
        events_.clear();
    }
    // Returns a copy made under the lock, so a test can walk it while further events arrive.
    std::vector<std::string> Events() const {
        std::lock_guard lock(mutex_);
        return events_;
    }
    // The handlers capture this log, so it must outlive every event the ad can still fire.
    void Record(StandardFullScreenAd& ad) {
        ad.OnAdLoaded += [this] { Add("loaded"); };
        ad.OnAdFailedToLoad += [this](const AdError& e) { Add("failed_to_load:" + std::to_string(e.GetCode())); };
        ad.OnAdOpening += [this] { Add("opened"); };
        ad.OnAdDidRecordImpression += [this] { Add("impression"); };
        ad.OnPaidEvent += [this](const AdValueEventArgs&) { Add("paid"); };
        ad.OnAdLeavingApplication += [this] { Add("clicked"); };
        ad.OnAdFailedToShow += [this](const AdError& e) { Add("failed_to_show:" + std::to_string(e.GetCode())); };
        ad.OnAdClosed += [this] { Add("closed"); };
    }
    void Record(RewardedAd& ad) {
        // The cast selects the base overload; without it this function would call itself
        // endlessly.
        Record(static_cast<StandardFullScreenAd&>(ad));
        ad.OnUserEarnedReward += [this](const Reward& r) { Add("reward:" + r.type); };
    }
    void Record(RewardedInterstitialAd& ad) {
        // Differently named events are logged under the same strings as for the other ads, so
        // sequences compare alike. Loading and reward are not recorded here.
        ad.OnAdDidPresentFullScreenContent += [this] { Add("opened"); };
        ad.OnAdDidRecordImpression += [this] { Add("impression"); };
        ad.OnPaidEvent += [this](const AdValueEventArgs&) { Add("paid"); };
        ad.OnAdClicked += [this] { Add("clicked"); };
        ad.OnAdFailedToPresentFullScreenContent += [this](const AdError& e) {
            Add("failed_to_show:" + std::to_string(e.GetCode()));
        };
        ad.OnAdDidDismissFullScreenContent += [this] { Add("closed"); };
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> events_;
};

class SteppedSandboxTest : public ::testing::Test {
protected:
    void SetUp() override { Clock::Get().UseManual(Clock::TimePoint{std::chrono::milliseconds(1'700'000'000'000)}); }
    void TearDown() override {
        Sandbox::Shutdown();
        Clock::Get().UseSystem();
    }

    void Start(const std::string& profileJson, std::uint64_t seed = 7,
               std::shared_ptr<AdPresenter> presenter = nullptr) {
        ProfileLoadResult loaded = AdProfile::Parse(profileJson, "test");
        // A failure here returns only from Start; the calling test goes on without a started
        // sandbox.
        ASSERT_TRUE(loaded.ok()) << loaded.problems.front();
        SandboxOptions options;
        options.mode = DeliveryMode::Stepped;
        options.profile = loaded.profile;
        options.seed = seed;
        headless_ = std::make_shared<HeadlessAdPresenter>();
        options.presenter = presenter ? presenter : headless_;
        Sandbox::Start(options);
    }

    // Moves the manual clock in frames of frameMs and runs the frame hook after each.
    void RunFor(std::int64_t ms, std::int64_t frameMs = 50) {
        for (std::int64_t t = 0; t < ms; t += frameMs) {
            // The last step is shortened so that the total is exact: 120 ms runs as 50, 50 and 20.
            // frameMs must be positive or the loop does not end.
            Clock::Get().Advance(std::chrono::milliseconds(std::min(frameMs, ms - t)));
            Sandbox::OnFrame();
        }
    }

    std::shared_ptr<HeadlessAdPresenter> headless_;
};

}  // namespace SandboxAds::Testing
