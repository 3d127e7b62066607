/*
 * Checks which ad unit the adapter asks for next when a unit fails, times out, answers late, was
 * asked too recently or meets a full cache, and what happens to a banner when it arrives. The
 * tests share one pattern: configure a list of unit ids and its limits, initialise, call a load
 * method, advance the manual clock and compare the ordered request reports. Many expectations sit
 * one step either side of a limit, so the frame lengths and the profile's latencies are part of
 * each test.
 */
#include <functional>

#include <gtest/gtest.h>

#include "platform/ads/BannerView.h"
#include "tests/adsdk/admob/AdMobTestSupport.h"

namespace AdMobTesting {
namespace {

// Reaches straight into the adapter's load state, so a test can check the counters behind a
// decision as well as the requests it led to.
class AdMobWaterfallTest : public AdMobFixture {
protected:
    // Interstitial only, with `ids` and the control block `ctrl`.
    void SetUpFull(std::vector<std::string> ids, AdConfig::NgsCtrl ctrl = OpenCtrl<AdConfig::NgsCtrl>()) {
        host.config.mAdmobPositionFullIds = Ids(std::move(ids));
        host.config.mNgsCtrl = ctrl;
        StartSandbox(Profile());
        StartAndInit();
        // Drops whatever initialisation reported, so the request list starts empty for the test.
        ClearRecords();
    }
    AdLoadState& Full() { return *adapter->mFullAdLoadState; }
    // Read on the same scale as the adapter's stored loop time, which lets a test work out the
    // distance to a limit.
    std::int64_t ElapsedMs() { return TimeUtil::GetMonotonicTimeInMills(); }
};

TEST_F(AdMobWaterfallTest, FailedUnitsAreRequestedBackToBackThenTheCyclePauses) {
    SetUpFull({"fail0", "fail1", "fail2"});
    // One call is enough for all three units: each failure, 100 ms after its request, leads on to
    // the next unit.
    adapter->LoadNewFullAd();
    RunFor(1000);
    EXPECT_EQ(host.Requests(), (std::vector<std::string>{"fail0", "fail1", "fail2"}));
    EXPECT_EQ(Full().mRetryCount, 1);
    // One past the last index: with three units, 3 marks the list as used up until the next cycle
    // starts at 0.
    EXPECT_EQ(Full().mCurrentRequestIndex, 3);
    EXPECT_EQ(listenerLog.Count("failed:ADMOB_FULL:fail1:No fill."), 1);
    EXPECT_TRUE(host.Logged("AdMob全屏请求一轮结束"));
    EXPECT_EQ(host.firstLoadUploads.size(), 3u);

    const std::int64_t lastLoop = Full().mLastLoopTime;
    // Lands 59,999 ms after the cycle ended, whatever time has passed since. If 700 ms have gone
    // by, the clock advances 59,299. The call is still refused there, and one millisecond more,
    // exactly 60 s, lets it through.
    Clock::Get().Advance(std::chrono::milliseconds(lastLoop + 59'999 - ElapsedMs()));
    adapter->LoadNewFullAd();
    EXPECT_EQ(host.Requests().size(), 3u);
    Clock::Get().Advance(std::chrono::milliseconds(1));
    adapter->LoadNewFullAd();
    EXPECT_EQ(host.Requests().size(), 4u);
    EXPECT_EQ(host.Requests().back(), "fail0");
    EXPECT_TRUE(host.Logged("AdMob全屏一轮结束，重新请求"));
}

// A limit of zero blocks even the first request for interstitial, open and rewarded interstitial
// ads. Video and banner still go once through their list, so two units give two requests.
TEST_F(AdMobWaterfallTest, RetryLimitZeroStopsThreeFormatsAtOnceAndTheOtherTwoAfterOneCycle) {
    struct Case {
        const char* name;
        std::function<void(AdConfig&)> configure;
        std::function<void(AdMobAd&)> load;
        std::size_t expectedRequests;
    };
    auto ctrl = [](auto block) {
        block.adRetryCount = 0;
        // Without a pause between cycles, the retry limit is the only thing that can stop further
        // requests.
        block.adLoopIntervalTime = 0;
        return block;
    };
    const std::vector<Case> cases = {
        {"full",
         [&](AdConfig& c) {
             c.mAdmobPositionFullIds = Ids({"fail0", "fail1"});
             c.mNgsCtrl = ctrl(OpenCtrl<AdConfig::NgsCtrl>());
         },
         [](AdMobAd& a) { a.LoadNewFullAd(); }, 0},
        {"open",
         [&](AdConfig& c) {
             c.mAdmobPositionOpenAdIds = Ids({"fail0", "fail1"});
             c.mOpenAdsCtrl = ctrl(OpenCtrl<AdConfig::OpenAdsCtrl>());
         },
         [](AdMobAd& a) { a.LoadNewOpen(); }, 0},
        {"reward full",
         [&](AdConfig& c) {
             c.mAdmobPositionRewardFullAdIds = Ids({"fail0", "fail1"});
             c.mRewardFullCtrl = ctrl(OpenCtrl<AdConfig::RewardFullCtrl>());
         },
         [](AdMobAd& a) { a.LoadNewRewardFull(); }, 0},
        {"video",
         [&](AdConfig& c) {
             c.mAdmobPositionVideoIds = Ids({"fail0", "fail1"});
             c.mVideoCtrl = ctrl(OpenCtrl<AdConfig::VideoCtrl>());
         },
         [](AdMobAd& a) { a.LoadNewRewardVideo(); }, 2},
        {"banner",
         [&](AdConfig& c) {
             c.mAdmobPositionBannerIds = Ids({"fail0", "fail1"});
             c.mBannerCtrl = ctrl(OpenCtrl<AdConfig::BannerCtrl>());
         },
         [](AdMobAd& a) { a.LoadNewBanner(); }, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one test body, so each tears down the previous fixture and builds its
        // own. Otherwise counters and requests of one format would carry over into the next.
        TearDown();
        SetUp();
        adapter = nullptr;
        host = FakeHost{};
        c.configure(host.config);
        StartSandbox(Profile());
        StartAndInit();
        ClearRecords();
        // Both units fail well within the first second; the other nine calls show that no second
        // cycle begins.
        for (int second = 0; second < 10; ++second) {  // the helper's auto-load, once a second
            c.load(*adapter);
            RunFor(1000);
        }
        EXPECT_EQ(host.Requests().size(), c.expectedRequests);
    }
}

// The units answer only after 1000 s, so the 30 s time-out decides every step. Time-outs move
// through the list and wrap from the last unit to the first, but leave the retry count at 0,
// unlike a cycle that ends in a failure.
TEST_F(AdMobWaterfallTest, TimedOutRequestMovesOnAndWrapsWithoutCountingACycle) {
    SetUpFull({"slow0", "slow1"});
    adapter->LoadNewFullAd();
    RunFor(29'000, 1000);
    // Brings the wait to 29,900 ms, so the next load call finds the request still in time and asks
    // for nothing. The further 100 ms reach exactly 30 s.
    Frame(900);
    adapter->LoadNewFullAd();
    EXPECT_EQ(host.Requests(), (std::vector<std::string>{"slow0"}));
    RunFor(100);
    adapter->LoadNewFullAd();
    EXPECT_EQ(host.Requests(), (std::vector<std::string>{"slow0", "slow1"}));
    EXPECT_TRUE(host.Logged("AdMob全屏请求超时，请求下一个"));
    RunFor(30'000, 1000);
    adapter->LoadNewFullAd();  // from the last unit back to 0
    EXPECT_EQ(host.Requests(), (std::vector<std::string>{"slow0", "slow1", "slow0"}));
    EXPECT_EQ(Full().mRetryCount, 0);
    EXPECT_EQ(Full().mCurrentRequestIndex, 0);
}

TEST_F(AdMobWaterfallTest, LateAnswerOfASupersededRequestIsDropped) {
    auto ctrl = OpenCtrl<AdConfig::NgsCtrl>();
    // Shorter than the 1500 ms that "late" units take, so the first request is given up before it
    // is answered.
    ctrl.adRequestTimeOut = 1;
    SetUpFull({"late0"}, ctrl);
    adapter->LoadNewFullAd();
    RunFor(1000);
    adapter->LoadNewFullAd();  // timed out: the same unit again, with a new ad object
    EXPECT_EQ(host.Requests().size(), 2u);
    // The first answer is due at 1500 ms and the second at 2500 ms, so both have arrived by 4000
    // ms, yet only one may be announced and cached.
    RunFor(3000);
    EXPECT_EQ(listenerLog.Count("loaded"), 1);
    EXPECT_EQ(Full().mCurrentCachedCount, 1);
    EXPECT_TRUE(adapter->IsFullAdLoaded());
}

TEST_F(AdMobWaterfallTest, UnitWithinMinimumIntervalIsSkipped) {
    auto ctrl = OpenCtrl<AdConfig::NgsCtrl>();
    ctrl.adRequestMinInterval = 100;
    // Removes the pause between cycles, leaving the minimum interval as the reason for a skipped
    // unit.
    ctrl.adLoopIntervalTime = 0;
    SetUpFull({"fail0", "fail1", "ok2"}, ctrl);
    adapter->LoadNewFullAd();
    RunFor(1000);
    ASSERT_EQ(host.Requests(), (std::vector<std::string>{"fail0", "fail1", "ok2"}));
    adapter->ShowFullAd("p");
    // Covers 5 s of play and the 300 ms close delay, with time left for a reload to be tried.
    RunFor(6000);  // shown and closed: the close reloads from the top
    adapter->LoadNewFullAd();
    RunFor(1000);
    EXPECT_EQ(host.Requests().size(), 3u) << "every unit was requested less than 100 s ago";
    // A full 100 s on top of the time already run takes all three units past the interval, so the
    // scan finds the first one free again.
    Clock::Get().Advance(std::chrono::seconds(100));
    adapter->LoadNewFullAd();
    EXPECT_EQ(host.Requests().back(), "fail0");
}

TEST_F(AdMobWaterfallTest, CacheLimitHoldsLoadsUntilAnAdCloses) {
    auto ctrl = OpenCtrl<AdConfig::NgsCtrl>();
    // The single loaded ad fills the cache, so the second call requests nothing although "ok1" is
    // still unused.
    ctrl.adMaxCacheCount = 1;
    SetUpFull({"ok0", "ok1"}, ctrl);
    adapter->LoadNewFullAd();
    RunFor(500);
    ASSERT_TRUE(adapter->IsFullAdLoaded());
    adapter->LoadNewFullAd();
    RunFor(500);
    EXPECT_EQ(host.Requests(), (std::vector<std::string>{"ok0"}));
    adapter->ShowFullAd("x");
    RunFor(6000);  // close dispatches the loader; unit 0 reloads
    EXPECT_EQ(host.Requests(), (std::vector<std::string>{"ok0", "ok0"}));
    // This is the reloaded ad: showing the first one freed the place, and unit 0 filled it again.
    EXPECT_EQ(Full().mCurrentCachedCount, 1);
}

TEST_F(AdMobWaterfallTest, RoomInTheCacheRequestsTheNextUnit) {
    // Interstitial continues from the unit just loaded; banner scans from 0 again. Both reach unit 1.
    auto full = OpenCtrl<AdConfig::NgsCtrl>();
    full.adMaxCacheCount = 2;
    SetUpFull({"ok0", "ok1"}, full);
    adapter->LoadNewFullAd();
    RunFor(500);
    adapter->LoadNewFullAd();
    EXPECT_EQ(host.Requests(), (std::vector<std::string>{"ok0", "ok1"}));

    host.config.mAdmobPositionBannerIds = Ids({"ok0", "ok1"});
    auto banner = OpenCtrl<AdConfig::BannerCtrl>();
    banner.adMaxCacheCount = 2;
    host.config.mBannerCtrl = banner;
    // The adapter was created with interstitial ids only, so both its switches and its ids must be
    // refreshed before a banner can load.
    adapter->SetAllPlacementEnable(host.config);
    adapter->ResetId(host.config);
    ClearRecords();
    adapter->LoadNewBanner();
    // The banner load call waits 0.1 s of game time before it requests, so frames must run before
    // the report can be checked.
    RunFor(500);
    EXPECT_EQ(adapter->mBannerLoadState->mCurrentRequestIndex, 0);
    adapter->LoadNewBanner();
    RunFor(500);
    EXPECT_EQ(host.Requests(), (std::vector<std::string>{"ok0", "ok1"}));
    EXPECT_EQ(adapter->mBannerLoadState->mCurrentCachedCount, 2);
}

TEST_F(AdMobWaterfallTest, RefusesWhilePausedUninitialisedOrWithoutNetwork) {
    SetUpFull({"ok0", "ok1"});
    host.paused = true;
    adapter->LoadNewFullAd();
    // Cleared before the pause is lifted, so the second call can be refused only for the missing
    // initialisation. Neither refusal leaves a report, unlike the missing network below.
    adapter->mSdkInitSuccess = false;
    host.paused = false;
    adapter->LoadNewFullAd();
    EXPECT_TRUE(host.events.empty());

    adapter->mSdkInitSuccess = true;
    android->networkAvailable = false;
    adapter->LoadNewFullAd();
    ASSERT_EQ(host.events.size(), 1u);
    EXPECT_EQ(host.events[0].category, "ADSDK_广告网络状态");
    EXPECT_EQ(host.events[0].action, "请求FULL");
    EXPECT_EQ(host.events[0].label, "不可用");
    // Neither the format nor the unit may stay marked as requesting, or the following call would
    // look like one made during a pending request.
    EXPECT_FALSE(Full().mRequesting);
    EXPECT_FALSE(adapter->mFullIds[0]->IsRequesting());
    adapter->LoadNewFullAd();  // reports again
    EXPECT_EQ(host.Count("ADSDK_广告网络状态", "请求FULL"), 2);
}

// Loads a single banner and sets, between request and answer, whether its unit counts as being on
// screen. The host's flags must be set before the load helper is called.
class AdMobBannerArrivalTest : public AdMobWaterfallTest {
protected:
    // The loading steps live in a void function because ASSERT macros cannot be used in one that
    // returns a value.
    std::shared_ptr<SandboxAds::BannerView> LoadOneBanner() {
        LoadOneBannerInto();
        return adapter->mBannerIds[0]->mBannerView;
    }
    void LoadOneBannerInto() {
        host.config.mAdmobPositionBannerIds = Ids({"ok0"});
        host.config.mBannerCtrl = OpenCtrl<AdConfig::BannerCtrl>();
        StartSandbox(Profile());
        StartAndInit();
        adapter->LoadNewBanner();
        // At 150 ms the request has gone out but its answer, due at about 200 ms, has not come.
        // The showing mark has to be set in this gap, because it is what the arrival looks at.
        RunFor(150);  // the load call waits 0.1 s of game time, the answer 100 ms more
        ASSERT_TRUE(adapter->mBannerIds[0]->IsRequesting());
        adapter->mBannerIds[0]->mIsShowing = markShowing;
        RunFor(500);
    }
    bool markShowing = false;
};

// Nobody asked for a banner, so it is kept hidden in the cache and the helper is not called.
TEST_F(AdMobBannerArrivalTest, UnwantedBannerIsHiddenAndCounted) {
    auto view = LoadOneBanner();
    ASSERT_TRUE(view && view->IsLoaded());
    EXPECT_FALSE(view->IsVisible());
    EXPECT_EQ(adapter->mBannerLoadState->mCurrentCachedCount, 1);
    EXPECT_EQ(host.showBannerCalls, 0);
    EXPECT_TRUE(host.Logged("Banner: mAppHelper.mBannerCallShowing False ---- mAppHelper.IsBannerShowing() False"));
}

TEST_F(AdMobBannerArrivalTest, BannerRefreshingTheOneOnScreenIsNeitherHiddenNorCounted) {
    markShowing = true;
    auto view = LoadOneBanner();
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->IsVisible());
    // The banner replaces one already on display, so it is not spare stock for a later showing.
    EXPECT_EQ(adapter->mBannerLoadState->mCurrentCachedCount, 0);
    EXPECT_TRUE(host.Logged("Banner: 当前显示Banner刷新成功：ok0"));
}

TEST_F(AdMobBannerArrivalTest, WantedBannerWhileAnotherShowsAsksTheHelperToSwitch) {
    host.bannerCallShowing = true;
    host.bannerShowingWithAd = true;
    auto view = LoadOneBanner();
    EXPECT_FALSE(view->IsVisible());
    EXPECT_EQ(host.showBannerCalls, 1);
    EXPECT_EQ(adapter->mBannerLoadState->mCurrentCachedCount, 1);
    // Taken for display: uncounted, and the unit goes back to the waterfall.
    auto taken = adapter->GetLoadedAdmobBannerClazzAd();
    ASSERT_TRUE(taken);
    adapter->LoadNewBannerWhenBannerShow(taken);
    EXPECT_EQ(adapter->mBannerLoadState->mCurrentCachedCount, 0);
    // A null banner must leave the count alone: it stays at 0 instead of dropping to -1.
    adapter->LoadNewBannerWhenBannerShow(nullptr);
    EXPECT_EQ(adapter->mBannerLoadState->mCurrentCachedCount, 0);
}

}  // namespace
}  // namespace AdMobTesting
