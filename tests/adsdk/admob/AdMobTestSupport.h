/*
 * Lets a test drive the adapter with no real device, network or waiting: it fills in the host's
 * fields, starts the sandbox from a profile, creates the adapter and then moves time by hand,
 * frame by frame. Results come back through two records, the reports and log lines the adapter
 * sends to the host and the listener calls kept as strings. The order matters: configuration
 * first, then StartSandbox, then StartAndInit, because the adapter takes its switches from the
 * configuration when it is created and must see initialisation succeed within the first frames.
 */
#pragma once

// Shared fixture of the adapter tests: an AdMobAd on a scene object, a helper double, recording
// listeners, the stepped sandbox on the manual clock and the test Android plug-in.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "adsdk/admob/AdMobAd.h"
#include "adsdk/config/AdConfig.h"
#include "adsdk/utils/TimeUtil.h"
#include "engine/core/Clock.h"
#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "platform/ads/AdProfile.h"
#include "platform/ads/HeadlessAdPresenter.h"
#include "platform/ads/MobileAdsEventExecutor.h"
#include "platform/ads/Sandbox.h"
#include "platform/android/TestAndroidPlugin.h"
#include "platform/crash/CrashReporting.h"
#include "platform/crash/FileCrashBackend.h"

namespace AdMobTesting {

using namespace VelomarkAds;

struct LoggedEvent {
    std::string category, action, label;
};

// The helper as the adapter sees it; every fact is a field, every call is recorded.
class FakeHost : public AdMobHost {
public:
    // The adapter gets a pointer to this object, so an edit here is visible at its next read.
    // Switches and ids it has already taken over need SetAllPlacementEnable and ResetId to follow.
    AdConfig config;
    bool useTestId = false;
    std::vector<std::string> admobDevices, facebookDevices;
    bool paused = false;
    bool bannerCallShowing = false;
    bool bannerShowing = false;
    bool bannerShowingWithAd = false;
    bool openLandscape = false;
    int showBannerCalls = 0;
    std::vector<std::string> firstLoadRegistered;
    std::vector<std::pair<std::string, bool>> firstLoadUploads;
    std::vector<std::string> logs;
    std::vector<LoggedEvent> events;

    const AdConfig* GetAdMobConfig() override { return &config; }
    bool GetUseTestId() override { return useTestId; }
    std::vector<std::string> GetTestDeviceIds(AdNetwork network) override {
        if (network == AdNetwork::Admob) return admobDevices;
        if (network == AdNetwork::Facebook) return facebookDevices;
        return {};
    }
    bool GetIsPaused() override { return paused; }
    bool GetBannerCallShowing() override { return bannerCallShowing; }
    bool IsBannerShowing() override { return bannerShowing; }
    bool IsBannerShowingWithAd() override { return bannerShowingWithAd; }
    void ShowBannerWithoutPosition() override { ++showBannerCalls; }
    void SetFirstLoadAdStates(const std::string& id) override { firstLoadRegistered.push_back(id); }
    void UploadFirstLoadAdStates(const std::string& id, bool loaded) override {
        firstLoadUploads.emplace_back(id, loaded);
    }
    void AdapterDebugLog(const std::string& text) override { logs.push_back(text); }
    void AdapterLogEvent(const std::string& category, const std::string& action, const std::string& label) override {
        events.push_back({category, action, label});
    }
    SandboxAds::AdSize GetBannerAdSize() override { return SandboxAds::AdSize::Banner; }
    SandboxAds::AdPosition GetBannerAdPosition() override { return SandboxAds::AdPosition::Bottom; }
    bool GetOpenAdIsLandScape() override { return openLandscape; }

    // An empty action matches any action, so Count(category) totals the whole category. Both
    // strings are otherwise compared in full.
    [[nodiscard]] int Count(const std::string& category, const std::string& action = "") const {
        return static_cast<int>(std::count_if(events.begin(), events.end(), [&](const LoggedEvent& e) {
            return e.category == category && (action.empty() || e.action == action);
        }));
    }
    // Matches a whole log line, not part of one, so the expected text must be complete, including
    // any unit id at its end.
    [[nodiscard]] bool Logged(const std::string& text) const {
        return std::find(logs.begin(), logs.end(), text) != logs.end();
    }
    // Ad unit ids requested, in order (the "ADSDK_广告位_请求" reports).
    [[nodiscard]] std::vector<std::string> Requests() const {
        std::vector<std::string> ids;
        for (const auto& e : events)
            if (e.category == "ADSDK_广告位_请求") ids.push_back(e.label);
        return ids;
    }
};

// Records every listener call as "kind:TYPE:id" and checks that it comes on the main thread.
class ListenerLog {
public:
    explicit ListenerLog(std::thread::id mainThread) : mMain(mainThread) {}

    // The handlers keep a raw pointer to this log, so it must stay in place for as long as the
    // listeners can fire.
    void Attach(AdStateListener& s, RewardListener& r) {
        auto add = [this](const char* kind) {
            return [this, kind](const AdStateListener&, const AdEventArgs& a) {
                if (std::this_thread::get_id() != mMain) ++mOffMainThread;
                std::string entry = std::string(kind) + ":" + a.mAdType.ToString() + ":" + a.mId;
                // The reason is added only when there is one, giving "failed:ADMOB_FULL:fail1:No
                // fill." for a failure but just kind, type and id for an event without a reason.
                if (!a.mErrorReason.empty()) entry += ":" + a.mErrorReason;
                mCalls.push_back(entry);
            };
        };
        s.OnAdRequest += add("request");
        s.OnAdLoaded += add("loaded");
        s.OnAdLoadFailed += add("failed");
        s.OnAdOpen += add("open");
        s.OnAdClosed += add("closed");
        s.OnAdClick += add("click");
        // These two store a bare word without type or id, which is why Outcomes can compare them
        // whole.
        r.OnReward += [this](const RewardListener&, const EventArgs&) { mCalls.push_back("reward"); };
        r.OnRewardCancel += [this](const RewardListener&, const EventArgs&) { mCalls.push_back("cancel"); };
    }
    // The match is anchored at the start, so a test can be as exact as it needs: "failed" counts
    // every failure, "failed:ADMOB_FULL:fail0" one unit's failures whatever the reason.
    [[nodiscard]] int Count(const std::string& prefix) const {
        return static_cast<int>(
            std::count_if(mCalls.begin(), mCalls.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
    }
    // Only the show outcomes, in order.
    [[nodiscard]] std::vector<std::string> Outcomes() const {
        // Each entry is cut at its first colon, so "open:ADMOB_FULL:ok1" becomes "open". "reward"
        // has no colon; find then returns npos and substr keeps the whole word.
        std::vector<std::string> out;
        for (const auto& c : mCalls)
            if (c.rfind("open", 0) == 0 || c.rfind("closed", 0) == 0 || c == "reward" || c == "cancel")
                out.push_back(c.substr(0, c.find(':')));
        return out;
    }
    std::vector<std::string> mCalls;
    int mOffMainThread = 0;

private:
    std::thread::id mMain;
};

// A control block that loads eagerly: no pauses, long time-out, generous limits.
template <class Ctrl>
Ctrl OpenCtrl() {
    Ctrl c;
    c.exe = 1;
    c.admob = 1;
    c.adMaxCacheCount = 5;
    // In seconds, like the time-out below: 60 holds a finished cycle back for 60,000 ms.
    c.adLoopIntervalTime = 60;
    c.adRequestTimeOut = 30;
    c.adRetryCount = 10;
    // Zero lets a unit be requested again straight away, so a test of another rule is not held up
    // by this one.
    c.adRequestMinInterval = 0;
    return c;
}

inline AdConfig::BaseAdIds Ids(std::vector<std::string> ids) {
    AdConfig::BaseAdIds b;
    b.idPosition = AdConfig::IdPosition{"test", std::move(ids)};
    return b;
}

// Ids starting "ok" fill after 100 ms, "fail" fail after 100 ms with "No fill.", "slow" answer
// after 1000 s. Full-screen ads play 5 s and are watched to the end unless `viewer` says otherwise.
inline std::string Profile(const std::string& defaultsExtra = "", const std::string& init = "") {
    // The JSON is joined from text, so the arguments must fit their places. `defaultsExtra` is one
    // or more members for "defaults" without a leading or trailing comma; `init` is a complete
    // "init" member, also without a trailing comma.
    std::string p = R"({"seed": 3, )";
    p +=
        init.empty()
            ? R"("init": {"latency_ms": 50, "adapters": [{"class_name": "sandbox.ads.MobileAds", "ready_rate": 1, "description": "ok", "latency_ms": 50}]},)"
            : init + ",";
    p +=
        R"("defaults": {"fill_rate": 1, "latency_ms": 100, "ecpm": 3, "duration_s": 5, "precision": "Estimated", "currency": "USD",
            "errors": [{"code": 3, "message": "No fill.", "domain": "sandbox.ads"}],
            "adapters": {"sandbox.ads.SandboxAdapter": 1},
            "viewer": {"watch_to_end": 1, "click": 0, "close_delay_ms": 300})";
    if (!defaultsExtra.empty()) p += ", " + defaultsExtra;
    // Ids that match no pattern here, such as "ok0" or "okv0", keep the defaults and fill after
    // 100 ms. "late" ids also fill, but after 1500 ms, long enough to outlast a one-second
    // time-out.
    p +=
        R"(}, "ad_units": {"fail*": {"fill_rate": 0}, "slow*": {"latency_ms": 1000000}, "late*": {"latency_ms": 1500}}})";
    return p;
}

class AdMobFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::ResetForTests();
        Debug::SetConsoleEnabled(false);
        Time::SetFixedDeltaTime(1000.0f);
        // A fixed starting instant keeps every time computed in a test the same from run to run.
        Clock::Get().UseManual(Clock::TimePoint{std::chrono::milliseconds(1'700'000'000'000)});
        auto plugin = std::make_unique<TestAndroidPlugin>();
        // The raw pointer is taken before ownership moves away. Tests use it to change the
        // platform's answers, and it must not be used once TearDown has removed the plug-in.
        android = plugin.get();
        AndroidPlugin::Set(std::move(plugin));
        auto crash = std::make_unique<MemoryCrashBackend>();
        crashReports = crash->reports();
        CrashReporting::SetBackend(std::move(crash));
        // New listeners for each set-up: attaching the log again to the old ones would record
        // every call twice after a restart.
        stateListener = std::make_shared<AdStateListener>();
        rewardListener = std::make_shared<RewardListener>();
        listenerLog.Attach(*stateListener, *rewardListener);
    }
    void TearDown() override {
        // The queue is emptied on both sides of the shutdown. Callbacks already waiting must not
        // run against a destroyed adapter, and whatever is posted while the sandbox stops must not
        // reach the next test.
        SandboxAds::MobileAdsEventExecutor::Clear();
        Engine::ResetForTests();
        SandboxAds::Sandbox::Shutdown();
        SandboxAds::MobileAdsEventExecutor::Clear();
        CrashReporting::SetBackend(nullptr);
        AndroidPlugin::Set(nullptr);
        Clock::Get().UseSystem();
    }

    void StartSandbox(const std::string& profileJson,
                      SandboxAds::DeliveryMode mode = SandboxAds::DeliveryMode::Stepped) {
        auto loaded = SandboxAds::AdProfile::Parse(profileJson, "test");
        // A failed ASSERT leaves only this function, so after a bad profile the sandbox stays
        // unstarted while the calling test runs on.
        ASSERT_TRUE(loaded.ok()) << loaded.problems.front();
        SandboxAds::SandboxOptions options;
        options.mode = mode;
        options.profile = loaded.profile;
        options.seed = 11;
        options.presenter = std::make_shared<SandboxAds::HeadlessAdPresenter>();
        SandboxAds::Sandbox::Start(options);
    }

    // Creates the adapter the way the helper does: switches and listeners before the first frame.
    AdMobAd* CreateAdapter() {
        GameObject* object = GameObject::Create("AdMobAd");
        adapter = object->AddComponent<AdMobAd>();
        adapter->SetAppHelper(&host);
        adapter->mAdStateListener = stateListener;
        adapter->mRewardListener = rewardListener;
        // Reads the configuration now, so `host.config` has to be filled in before the adapter is
        // created.
        adapter->SetAllPlacementEnable(host.config);
        return adapter;
    }

    // One frame of `ms` wall-clock (and game) time: engine tick, then the ads frame hook.
    void Frame(std::int64_t ms = 50) {
        // The clock moves before the tick, so code run by the engine already sees the new time.
        // Fifty milliseconds become a tick of 0.05 s.
        Clock::Get().Advance(std::chrono::milliseconds(ms));
        Engine::Tick(static_cast<double>(ms) / 1000.0);
        SandboxAds::Sandbox::OnFrame();
    }
    void RunFor(std::int64_t ms, std::int64_t frameMs = 50) {
        // Rounds up to whole frames: 120 ms in frames of 50 runs three frames, 150 ms in all.
        // `frameMs` must be above zero or the loop never ends.
        for (std::int64_t t = 0; t < ms; t += frameMs) Frame(frameMs);
    }
    // First frame plus the SDK's initialisation report.
    void StartAndInit() {
        if (adapter == nullptr) CreateAdapter();
        // Long enough for the default profile, whose initialisation and adapter latencies are 50
        // ms each.
        RunFor(200);
        ASSERT_TRUE(adapter->mSdkInitSuccess);
    }
    // A fresh fixture inside one test (for tables of cases that each need their own adapter).
    void Restart() {
        TearDown();
        SetUp();
        // StartAndInit creates an adapter only when this is null, and the old pointer belongs to
        // the engine that was just reset.
        adapter = nullptr;
        host = FakeHost{};
    }
    void ClearRecords() {
        // Only events, log lines and listener calls are emptied; first-load records and the banner
        // call count run on from the start of the test.
        host.events.clear();
        host.logs.clear();
        listenerLog.mCalls.clear();
    }

    FakeHost host;
    TestAndroidPlugin* android = nullptr;
    std::shared_ptr<std::vector<HandledException>> crashReports;
    std::shared_ptr<AdStateListener> stateListener;
    std::shared_ptr<RewardListener> rewardListener;
    // Takes the id of the thread that constructs the fixture, which is the one that later runs the
    // frames.
    ListenerLog listenerLog{std::this_thread::get_id()};
    AdMobAd* adapter = nullptr;
};

}  // namespace AdMobTesting
