/*
 * Drives an ad helper against fakes. SetUp installs the service factories, clock, folders and
 * plug-in; Start writes a configuration, calls Init and pumps frames until the helper holds its
 * network adapter; Run and Frame then move time. Test and adapter meet in FakeAdapter::State,
 * where a test sets the answers and reads the counters, while analytics calls land in the sink.
 * TearDown takes back the process-wide pointers and factories, which would otherwise still point
 * into a destroyed fixture.
 */
#pragma once

// Shared fixture of the AdAppHelper tests: a fresh engine and bus, the manual clock, temporary
// data and asset folders, the test Android plug-in, a recording analytics sink and a scripted
// ads-network adapter behind the helper's port.

#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "adsdk/admob/AdmobBannerClazzAd.h"
#include "adsdk/api/AdStateListener.h"
#include "adsdk/api/PrefsUtil.h"
#include "adsdk/api/RewardListener.h"
#include "adsdk/config/AdConfigSerializer.h"
#include "adsdk/core/AdAppHelper.h"
#include "adsdk/utils/TimeUtil.h"
#include "engine/core/Clock.h"
#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/services/Application.h"
#include "engine/services/Prefs.h"
#include "eventbus/EventBus.h"
#include "eventbus/GameEventBus.h"
#include "platform/ads/BannerView.h"
#include "platform/ads/MobileAdsEventExecutor.h"
#include "platform/android/TestAndroidPlugin.h"

namespace HelperTesting {

using namespace VelomarkAds;

// Parts that a LogEvent overload does not carry stay empty, so a category-only event looks the
// same as one logged with an empty action.
struct Event {
    std::string category, action, label;
    AnalyticTable table;
};

// Records what reaches the analytics service (after the filter).
class RecordingSink : public AbstractAnalytic {
public:
    std::vector<Event> events;
    void LogEvent(const std::string& c) override { events.push_back({c, "", "", {}}); }
    void LogEvent(const std::string& c, const std::string& a) override { events.push_back({c, a, "", {}}); }
    void LogEvent(const std::string& c, const std::string& a, const std::string& l) override {
        events.push_back({c, a, l, {}});
    }
    void LogEvent(const std::string& c, const std::string& a, const std::string& l, std::int64_t) override {
        events.push_back({c, a, l, {}});
    }
    void LogEvent(const std::string& c, const std::string& a, const std::string& l, double) override {
        events.push_back({c, a, l, {}});
    }
    // The one overload that keeps its number, as label text: category "a", action "b" and value 5
    // are stored with label "5". The other numeric overloads drop the value, so a test cannot
    // check it through the sink.
    void LogEvent(const std::string& c, const std::string& a, std::int64_t v) override {
        events.push_back({c, a, std::to_string(v), {}});
    }
    void LogEvent(const std::string& c, const std::string& a, double) override { events.push_back({c, a, "", {}}); }
    void LogEvent(const std::string& c, std::int64_t) override { events.push_back({c, "", "", {}}); }
    void LogEvent(const std::string& c, double) override { events.push_back({c, "", "", {}}); }
    void LogEvent(const std::string& c, const AnalyticTable& t) override { events.push_back({c, "", "", t}); }
    void SetUserProperty(const std::string&, const std::string&) override {}

    // An empty action or label matches anything. With "ad/show/full" and "ad/show/video" recorded,
    // Count("ad", "show") is 2 and Count("ad", "show", "full") is 1. It therefore cannot pick out
    // events whose action is empty.
    int Count(const std::string& category, const std::string& action = "", const std::string& label = "") const {
        return static_cast<int>(std::count_if(events.begin(), events.end(), [&](const Event& e) {
            return e.category == category && (action.empty() || e.action == action) &&
                   (label.empty() || e.label == label);
        }));
    }
};

// The adapter as a script: loaded flags are fields, every call is counted.
class FakeAdapter : public IAdNetworkPort {
public:
    // Kept apart from the adapter and held by shared_ptr, so a test can script it before the
    // helper creates the adapter and still read it after the adapter is gone.
    struct State {
        bool full = false, video = false, banner = false, open = false, rewardFull = false;
        bool sdkReady = false;
        bool fullScreenShowing = false;  // what IsFullScreenAdShowing answers
        // Off by default, so a show call is recorded but the screen does not count as covered.
        // When on, fullScreenShowing stays true until the test clears it; nothing here closes an
        // ad.
        bool showMarksShowing = false;   // a show call sets fullScreenShowing
        int initSdkCalls = 0, resetIdCalls = 0, enableCalls = 0;
        int loadFull = 0, loadVideo = 0, loadBanner = 0, loadOpen = 0, loadRewardFull = 0;
        std::vector<std::string> shows;                            // "full:name" ...
        std::vector<std::shared_ptr<AdmobBannerClazzAd>> banners;  // loaded banner records, in order
        std::vector<std::string> bannerReloads;
    };
    explicit FakeAdapter(std::shared_ptr<State> state) : s(std::move(state)) {}
    std::shared_ptr<State> s;

    void SetAppHelper(AdMobHost*) override {}
    void SetListeners(std::shared_ptr<AdStateListener>, std::shared_ptr<RewardListener>) override {}
    void SetAllPlacementEnable(const AdConfig&) override { ++s->enableCalls; }
    void ResetId(const AdConfig&) override { ++s->resetIdCalls; }
    void InitSdk() override { ++s->initSdkCalls; }
    bool SdkInitSuccess() const override { return s->sdkReady; }
    void LoadNewFullAd() override { ++s->loadFull; }
    void LoadNewRewardVideo() override { ++s->loadVideo; }
    void LoadNewBanner() override { ++s->loadBanner; }
    void LoadNewOpen() override { ++s->loadOpen; }
    void LoadNewRewardFull() override { ++s->loadRewardFull; }
    bool IsFullAdLoaded() const override { return s->full; }
    bool IsRewardVideoLoaded() const override { return s->video; }
    // The answer comes from the record list, so a test makes a banner available by pushing a
    // record into State::banners.
    bool IsBannerLoaded() const override { return !s->banners.empty(); }
    bool IsOpenAdLoaded() const override { return s->open; }
    bool IsRewardFullLoaded() const override { return s->rewardFull; }
    bool IsFullScreenAdShowing() const override { return s->fullScreenShowing; }
    void ShowFullAd(const std::string& n) override { Shown("full:" + n); }
    void ShowRewardVideo(const std::string& n) override { Shown("video:" + n); }
    void ShowOpenAd(const std::string& n) override { Shown("open:" + n); }
    void ShowRewardFull(const std::string& n) override { Shown("rewardfull:" + n); }
    // Shared end of the four show calls. The prefix added by the caller keeps the ad kinds apart
    // in one list, which also preserves the order in which they were shown.
    void Shown(const std::string& entry) {
        s->shows.push_back(entry);
        if (s->showMarksShowing) s->fullScreenShowing = true;
    }
    // Hands out the oldest record without removing it; repeated calls return the same one until
    // LoadNewBannerWhenBannerShow takes it out.
    std::shared_ptr<AdmobBannerClazzAd> GetLoadedAdmobBannerClazzAd() const override {
        return s->banners.empty() ? nullptr : s->banners.front();
    }
    // Notes the id and drops the shown record, comparing pointers and not ids. No replacement is
    // loaded, so after the last record goes IsBannerLoaded turns false until the test adds
    // another. `record` must not be null.
    void LoadNewBannerWhenBannerShow(const std::shared_ptr<AdmobBannerClazzAd>& record) override {
        s->bannerReloads.push_back(record->mId);
        s->banners.erase(std::remove(s->banners.begin(), s->banners.end(), record), s->banners.end());
    }
};

// Full ads are unavailable until a test sets fullLoaded, and custom ads are never available.
// ShowCustomAd drops its callback without calling it.
class FakeRecommend : public IRecommendPort {
public:
    bool fullLoaded = false;
    std::vector<std::string> shows;
    void SetAdStateListener(std::shared_ptr<AdStateListener>) override {}
    void LoadNewFullAd() override {}
    void LoadNewCustom() override {}
    bool IsFullAdLoaded() const override { return fullLoaded; }
    bool IsCustomLoaded() const override { return false; }
    void ShowFullAd(const std::string& n) override { shows.push_back(n); }
    void ShowCustomAd(const std::string&, std::function<void(const AdConfig::RecommendBean&)>) override {}
    void ClickCustomAd(const std::string&, const AdConfig::RecommendBean&) override {}
};

class HelperFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::ResetForTests();
        GameEventBus::ResetForTests();
        Debug::SetConsoleEnabled(false);
        SandboxAds::MobileAdsEventExecutor::Clear();
        // With the zone fixed, code that works in local days gives the same result on every
        // machine; the start time below is then noon, twelve hours from the next midnight.
        TimeUtil::SetTimeZoneForTests("UTC");
        // 2024-06-10 12:00:00 UTC
        Clock::Get().UseManual(Clock::TimePoint{std::chrono::seconds{1718020800}});
        // Process id and test name keep test processes running side by side out of each other's
        // folders.
        dir = std::filesystem::temp_directory_path() /
              ("sinkhole-helper-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir / "data");
        std::filesystem::create_directories(dir / "assets");
        Application::SetPersistentDataPath((dir / "data").string());
        Application::SetStreamingAssetsPath((dir / "assets").string());
        Prefs::Open(dir / "prefs");
        auto plugin = std::make_unique<TestAndroidPlugin>();
        // The raw pointer is taken before the move, since `plugin` is empty afterwards.
        android = plugin.get();
        AndroidPlugin::Set(std::move(plugin));
        AdAppHelper::mSAnalytic = &sink;
        adapter = std::make_shared<FakeAdapter::State>();
        auto& services = AdAppHelperServices::Current();
        // `services` refers to the live set, so the copy has to be made before the next line
        // overwrites it; TearDown puts it back.
        savedServices = services;
        services = AdAppHelperServices{};
        // Runs when the helper asks for its adapter, not here. Each adapter made this way shares
        // the one State, so counters add up across them.
        services.createAdNetwork = [this] {
            return std::unique_ptr<IAdNetworkPort>(std::make_unique<FakeAdapter>(adapter));
        };
        services.createRecommend = [this] {
            auto r = std::make_unique<FakeRecommend>();
            // Kept so a test can script the fake after ownership has passed to the caller; it
            // stays null until the factory runs.
            recommend = r.get();
            return std::unique_ptr<IRecommendPort>(std::move(r));
        };
    }
    void TearDown() override {
        // The helper is null when a test never called Start. Unregistering needs the live object,
        // so it comes before the engine is reset.
        if (helper != nullptr) EventBus::getInstance().unregisterEverything(*helper);
        SandboxAds::MobileAdsEventExecutor::Clear();
        Engine::ResetForTests();
        GameEventBus::ResetForTests();
        AdAppHelperServices::Current() = savedServices;
        AdAppHelper::mSAnalytic = nullptr;
        AndroidPlugin::Set(nullptr);
        Prefs::Close();
        Clock::Get().UseSystem();
        TimeUtil::SetTimeZoneForTests("");
        // The preferences live inside this folder, so it is removed after Prefs::Close.
        std::filesystem::remove_all(dir);
    }

    // Writes the shipped copy (packaged assets) or the working copy (persistent folder).
    void WriteShipped(const AdConfig& c) { Write(dir / "assets", c); }
    void WriteWorking(const AdConfig& c) { Write(dir / "data", c); }
    // Both copies use the same relative path and differ only in the root. It returns void because
    // ASSERT_TRUE can only be used in a void function.
    static void Write(const std::filesystem::path& root, const AdConfig& c) {
        ASSERT_TRUE(AdConfigSerializer::WriteFile(root / "VelomarkAds/Data/android_config.json", c));
    }
    // Reads the file back from disk, so it shows what was saved and not what the helper holds in
    // memory.
    std::optional<AdConfig> ReadWorking() const {
        return AdConfigSerializer::ReadFile(dir / "data/VelomarkAds/Data/android_config.json").config;
    }

    // Frames of 20 ms (one physics step each); the wall clock moves with them, and the ads
    // package's main-thread queue is drained every frame as the app's frame hook does.
    void Run(double seconds) {
        // Adding 0.5 rounds to the nearest frame: Run(1.0) gives 50 frames, and a quotient that
        // lands just below a whole number does not lose one.
        const int frames = static_cast<int>(seconds / 0.02 + 0.5);
        for (int i = 0; i < frames; ++i) Frame();
    }
    // The clock moves first, so code run by Tick sees the new time. The queue is drained last, so
    // work queued during Tick is delivered in the same frame.
    void Frame() {
        Clock::Get().Advance(std::chrono::milliseconds(20));
        Engine::Tick(0.02);
        SandboxAds::MobileAdsEventExecutor::Update();
    }

    // Init with the given working configuration, run until start-up has completed.
    AdAppHelper& Start(const AdConfig& working) {
        // The file must be in place before Init, so that start-up finds this configuration.
        WriteWorking(working);
        helper = AdAppHelper::Get();
        helper->Init();
        CompleteStartup();
        return *helper;
    }
    // The shipped copy is read through a real (file://) web request: frames without game or
    // clock time pass until it has answered and start-up has completed.
    void CompleteStartup() {
        // Only a guard against a hang: a sanitizer build on a loaded machine may take seconds.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // A non-null mAdMobAd is the sign that start-up is done. The limit uses the real steady
        // clock because the manual Clock does not move in this loop.
        while (helper->mAdMobAd == nullptr && std::chrono::steady_clock::now() < limit) {
            Engine::Tick(0.0);
            std::this_thread::yield();
        }
        ASSERT_TRUE(helper->mAdMobAd != nullptr) << "start-up did not complete";
    }
    // The control block is optional, so emplace must create it before its fields are set.
    static AdConfig Paced(int exe, int count, int interval) {
        AdConfig c;
        c.mAdCountCtl.emplace();
        c.mAdCountCtl->exe = exe;
        c.mAdCountCtl->fullAdCount = count;
        c.mAdCountCtl->fullAdInterval = interval;
        return c;
    }
    // A report from the adapter, as it would raise it (any thread), delivered next frame.
    void Report(void (AdStateListener::*call)(AdType, const std::string&, std::int32_t) const, AdType type) {
        ((*helper->mAdStateListener).*call)(type, "unit", 0);
        Frame();
    }
    // The record is marked Loaded and has a view, but the adapter does not know it until the test
    // pushes it into adapter->banners.
    std::shared_ptr<AdmobBannerClazzAd> NewBanner(const std::string& id) {
        auto r = std::make_shared<AdmobBannerClazzAd>();
        r->mId = id;
        r->SetState(AdUnitState::Loaded);
        r->mBannerView = SandboxAds::BannerView::Create(id, SandboxAds::AdSize::Banner, SandboxAds::AdPosition::Bottom);
        return r;
    }

    std::filesystem::path dir;
    TestAndroidPlugin* android = nullptr;
    RecordingSink sink;
    std::shared_ptr<FakeAdapter::State> adapter;
    FakeRecommend* recommend = nullptr;
    AdAppHelperServices savedServices;
    AdAppHelper* helper = nullptr;
};

}  // namespace HelperTesting
