/*
 * Tests what the ad helper puts on screen: banners, the loading screen with its app-open ad, and
 * the daily reset and event reports around them. The fixture's adapter stands in for the ad
 * network, so a test adds banners or sets flags there and then reports a state such as loaded or
 * closed. The scripted panel lets a test move the loading bar by hand, and the sink collects the
 * events. Time passes only through Run() and the clock.
 */
#include "engine/core/GameObject.h"
#include "tests/support/ads/HelperFixture.h"
#include "tests/support/ads/ScriptedLoadingPanel.h"

namespace HelperTesting {
namespace {

class ScreenTest : public HelperFixture {
protected:
    void SetUp() override {
        HelperFixture::SetUp();
        ScriptedPanel::Register();
    }
    void TearDown() override {
        // The panel prefab registered in SetUp() is dropped before the base fixture is taken down,
        // the reverse of the order in which they were set up.
        Resources::ClearPrefabs();
        HelperFixture::TearDown();
    }
};

TEST_F(ScreenTest, BannerEmptyShowThenLoadedReportPutsItOnScreen) {
    Start(AdConfig{});
    helper->ShowBanner();
    EXPECT_TRUE(helper->IsBannerShowing());
    EXPECT_FALSE(helper->IsBannerShowingWithAd());
    // The banner arrives after ShowBanner(), so only the loaded report can put it on the empty
    // place.
    adapter->banners.push_back(NewBanner("b1"));
    Report(&AdStateListener::CallAdLoaded, AdType::AdmobBanner);
    EXPECT_TRUE(helper->IsBannerShowingWithAd());
    EXPECT_EQ(adapter->bannerReloads, std::vector<std::string>{"b1"});
}

TEST_F(ScreenTest, BannerRotatesAfterSwitchTimeAndBackupReturnsAfterHide) {
    Start(AdConfig{});
    adapter->banners.push_back(NewBanner("b1"));
    helper->ShowBanner();
    auto first = helper->mBannerContainer->mClazzAd->mBannerView;
    adapter->banners.push_back(NewBanner("b2"));
    // Ten seconds are within the 30 s switch time, so the second ShowBanner() keeps b1 although b2
    // is ready. With the 22 s below, 32 s have passed and the refresh loop changes to b2 and
    // destroys b1.
    Run(10);
    helper->ShowBanner(SandboxAds::AdPosition::Top);  // within the switch time: only moves
    EXPECT_EQ(helper->mBannerContainer->mClazzAd->mBannerView, first);
    EXPECT_EQ(first->GetPosition(), SandboxAds::AdPosition::Top);
    Run(22);  // the refresh loop rotates past 30 s
    auto second = helper->mBannerContainer->mClazzAd->mBannerView;
    EXPECT_NE(second, first);
    EXPECT_TRUE(first->IsDestroyed());
    EXPECT_EQ(adapter->bannerReloads, (std::vector<std::string>{"b1", "b2"}));
    helper->HideBanner();
    EXPECT_FALSE(helper->IsBannerShowing());
    Run(40);
    EXPECT_FALSE(helper->IsBannerShowing());  // a hidden banner is not refreshed
    helper->ShowBanner();
    EXPECT_TRUE(helper->IsBannerShowingWithAd());
    // The same view object returns: hiding kept b2 as the backup, so showing again needs no new
    // load.
    EXPECT_EQ(helper->mBannerContainer->mClazzAd->mBannerView, second);  // the backup
}

// The switch time is elapsed time: a device clock set back while a banner is up does not keep it
// up for hours, and one set forward does not rotate it early.
TEST_F(ScreenTest, BannerSwitchTimeCountsElapsedTimeWhateverTheDeviceClockSays) {
    for (const auto jump : {std::chrono::hours(-5), std::chrono::hours(5)}) {
        SCOPED_TRACE(jump.count());
        // Each clock jump gets a fresh helper. The calls stay paired with the framework's own
        // SetUp() before the loop and TearDown() after it.
        TearDown();
        SetUp();
        Start(AdConfig{});
        adapter->banners.push_back(NewBanner("b1"));
        helper->ShowBanner();
        auto first = helper->mBannerContainer->mClazzAd->mBannerView;
        adapter->banners.push_back(NewBanner("b2"));
        // Only the wall clock jumps. If it were used for the switch time, five hours forward would
        // rotate at the 10 s check, and five hours back would still show b1 at 32 s.
        Clock::Get().SetWallClock(Clock::Get().Now() + jump);
        Run(10);
        EXPECT_EQ(helper->mBannerContainer->mClazzAd->mBannerView, first);
        Run(22);
        EXPECT_NE(helper->mBannerContainer->mClazzAd->mBannerView, first);
    }
}

TEST_F(ScreenTest, HideDuringEmptyShowStopsTheLoadedReport) {
    Start(AdConfig{});
    helper->ShowBanner();
    helper->HideBanner();
    // The banner is available when the report comes, so only the earlier HideBanner() can keep it
    // off the screen.
    adapter->banners.push_back(NewBanner("b1"));
    Report(&AdStateListener::CallAdLoaded, AdType::AdmobBanner);
    EXPECT_FALSE(helper->IsBannerShowing());
}

TEST_F(ScreenTest, FirstResumeShowsNothing) {
    Start(AdConfig{});
    helper->OnApplicationPause(true);
    helper->OnApplicationPause(false);
    EXPECT_EQ(ScriptedPanel::last, nullptr);
    // The resume is still logged, although no loading screen appears.
    EXPECT_EQ(sink.Count("ADSDK_游戏状态", "游戏继续"), 1);
}

TEST_F(ScreenTest, ColdStartThenWarmStartWithAppOpenAd) {
    Start(AdConfig{});
    std::vector<int> actions;
    helper->ShowLoadingPanel([&](int v) { actions.push_back(v); }, true, true);
    ASSERT_NE(ScriptedPanel::last, nullptr);
    ScriptedPanel::last->To(0.995f);  // no app-open ad loaded: the bar runs to its end
    // The action receives 0 and then 1, in this order, when the bar reaches its end without an ad.
    EXPECT_EQ(actions, (std::vector<int>{0, 1}));
    EXPECT_EQ(sink.Count("ADSDK_广告位_OPEN_AD", "总调用机会", "冷启动"), 1);

    adapter->banners.push_back(NewBanner("b1"));
    helper->ShowBanner();
    // With an app-open ad loaded, the next resume puts up the loading screen and takes the banner
    // away. The ad is not shown at 0.4 but is at 0.55; closing it ends the loading screen and
    // brings the banner back.
    adapter->open = true;
    helper->OnApplicationPause(true);
    helper->OnApplicationPause(false);
    EXPECT_FALSE(helper->IsBannerShowing());
    ScriptedPanel::last->To(0.4f);
    EXPECT_TRUE(adapter->shows.empty());
    ScriptedPanel::last->To(0.55f);
    EXPECT_EQ(adapter->shows, std::vector<std::string>{"open:冷启动"});
    Report(&AdStateListener::CallAdClosed, AdType::AdmobOpenAd);
    EXPECT_FALSE(helper->mLoadingShowing);
    EXPECT_TRUE(helper->IsBannerShowingWithAd());
    EXPECT_FALSE(helper->mIsFirstShowOpenAd);
}

TEST_F(ScreenTest, ResumeFromAnAdScreenPutsUpNoScreen) {
    Start(AdConfig{});
    helper->ShowLoadingPanel(nullptr, true, false);
    // The first screen is run to its end, so the later resume is not mistaken for the first one.
    // The pointer is then cleared, so that a new panel would show up in it.
    ScriptedPanel::last->To(1.0f);
    ScriptedPanel::last = nullptr;
    android->canShowOpenAd = false;
    helper->OnApplicationPause(true);
    helper->OnApplicationPause(false);
    EXPECT_EQ(ScriptedPanel::last, nullptr);
    EXPECT_EQ(sink.Count("ADSDK_广告位_OPEN_AD", "无open", "上一个界面是广告"), 1);
}

TEST_F(ScreenTest, SecondScreenOverFirstStillEndsTheFirstAction) {
    Start(AdConfig{});
    std::vector<int> actions;
    helper->ShowLoadingPanel([&](int v) { actions.push_back(v); }, true, true);
    helper->OnApplicationPause(true);
    helper->OnApplicationPause(false);
    // The pause and resume may have replaced the panel that last points to. Finishing the current
    // one must still give the first screen's action both of its values, each once.
    ScriptedPanel::last->To(1.0f);
    EXPECT_EQ(actions, (std::vector<int>{0, 1}));
}

TEST_F(ScreenTest, DailyResetAtLocalMidnightAndStatisticsReport) {
    AdConfig c;
    c.mLogCtrl->adStatistics = 1;
    Start(c);
    PrefsUtil::SetLastFullShowCount(2);
    helper->mAdStatisticsBean->mFullAdRequest = 2;
    helper->mAdStatisticsBean->mFullAdImpression = 1;
    // The first call only records the day: nothing is reported and the stored count of 2 stays.
    // The call 24 hours later sends the statistics and clears the counters.
    helper->UpdateAdCountCtrl();
    EXPECT_EQ(sink.Count("ADSDK_广告统计数"), 0);  // first day
    EXPECT_EQ(PrefsUtil::LastFullShowCount(), 2);
    Clock::Get().Advance(std::chrono::hours(24));
    helper->UpdateAdCountCtrl();
    EXPECT_EQ(PrefsUtil::LastDay(), 11);
    EXPECT_EQ(PrefsUtil::LastFullShowCount(), 0);
    ASSERT_EQ(sink.Count("ADSDK_广告统计数"), 1);
    const auto& table = sink.events.back().table;
    EXPECT_EQ(std::any_cast<std::string>(table[0].first), "全屏机会_1");
    // The table keeps its order: requests, here 2, come first and impressions, here 1, second.
    EXPECT_EQ(std::any_cast<std::int32_t>(table[0].second), 2);
    EXPECT_EQ(std::any_cast<std::int32_t>(table[1].second), 1);
    EXPECT_EQ(PrefsUtil::FullAdRequest(), 0);
}

TEST_F(ScreenTest, LogFilterAndFirstLoadReports) {
    Start(AdConfig{});
    helper->LogEvent("ADSDK_广告机会数", "机会数");
    helper->LogEvent("ADSDK_广告位_FULL", "a", "b");
    helper->LogEvent("ADSDK_广告位_OPEN_AD", "a", "b");
    EXPECT_EQ(sink.Count("ADSDK_广告机会数"), 0);
    EXPECT_EQ(sink.Count("ADSDK_广告位_FULL", "a"), 1);
    EXPECT_EQ(sink.Count("ADSDK_广告位_OPEN_AD", "a"), 1);
    // The total-chance event is dropped until this switch is set to 1, while the two ad-place
    // events pass with the default configuration.
    helper->mAdConfig.mLogCtrl->adTotalChance = 1;
    helper->LogEvent("ADSDK_广告机会数", "机会数");
    EXPECT_EQ(sink.Count("ADSDK_广告机会数"), 1);

    // Marks u1 as waiting for its first result. The first upload reports success and uses up the
    // mark, so the failure after it is ignored, as is "never", which was not marked.
    helper->SetFirstLoadAdStates("u1");
    helper->UploadFirstLoadAdStates("u1", true);
    helper->UploadFirstLoadAdStates("u1", false);
    helper->UploadFirstLoadAdStates("never", true);
    EXPECT_EQ(sink.Count("ADSDK_广告位", "第一次成功", "u1"), 1);
    EXPECT_EQ(sink.Count("ADSDK_广告位", "第一次失败"), 0);
}

}  // namespace
}  // namespace HelperTesting
