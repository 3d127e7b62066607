/*
 * Checks how the ad helper starts: which stored configuration wins, when the load loop and the SDK
 * readiness check run, and what marker files change. Most tests go through Start, which takes the
 * working configuration, and then advance time with Run, in seconds. Two tests call Get, Init and
 * CompleteStartup themselves because they need a missing or damaged working copy.
 */
#include "tests/support/ads/HelperFixture.h"

namespace HelperTesting {
namespace {

using StartupTest = HelperFixture;

TEST_F(StartupTest, ShippedCopyReplacesOnlyAnOlderWorkingCopy) {
    struct Case {
        int working, shipped;
        bool replaced;
    };
    // The shipped version is 5 throughout, so the working copies 3, 5 and 7 cover older, equal and
    // newer. Only 3 is replaced.
    for (Case c : {Case{3, 5, true}, Case{5, 5, false}, Case{7, 5, false}}) {
        SCOPED_TRACE(c.working);
        TearDown();
        SetUp();
        // The cap of 9 serves as a mark: the default is 0, so it shows which copy the running
        // helper really uses.
        AdConfig shipped = Paced(1, 9, 1000);
        shipped.mVersion = c.shipped;
        AdConfig working;
        working.mVersion = c.working;
        WriteShipped(shipped);
        Start(working);
        ASSERT_TRUE(ReadWorking());
        EXPECT_EQ(ReadWorking()->mVersion, c.replaced ? c.shipped : c.working);
        EXPECT_EQ(helper->mAdConfig.mAdCountCtl->fullAdCount, c.replaced ? 9 : 0);
    }
}

TEST_F(StartupTest, SecondInitStartsNothingAndGameOpenIsSentOnce) {
    Start(AdConfig{});
    // Start has already initialised the helper, so this is the second call. It must neither send
    // the event again nor enable the adapter twice.
    helper->Init();
    Run(3);
    EXPECT_EQ(sink.Count("gameopen"), 1);
    EXPECT_EQ(adapter->enableCalls, 1);
}

TEST_F(StartupTest, AutoLoadLoopRespectsTheLoadDelayAndRunsEverySecond) {
    AdConfig c;
    c.mAdCtrl->adLoadDelay = 10;
    Start(c);
    Run(9);
    EXPECT_EQ(adapter->loadFull, 0);
    // Brings the total to 15 s, five seconds past the delay. A loop that runs each second has then
    // had time for at least three loads.
    Run(6);
    EXPECT_GE(adapter->loadFull, 3);
    EXPECT_GE(adapter->loadOpen, 3);
}

// The load delay is a span of elapsed time: a device clock set back right after start-up (and
// one set forward) neither holds loads back nor lets them start early.
TEST_F(StartupTest, LoadDelayCountsElapsedTimeWhateverTheDeviceClockSays) {
    for (const auto jump : {std::chrono::hours(-5), std::chrono::hours(5)}) {
        SCOPED_TRACE(jump.count());
        TearDown();
        SetUp();
        AdConfig c;
        c.mAdCtrl->adLoadDelay = 10;
        Start(c);
        // The jump comes after Start, when the delay is already running, so a delay measured by
        // the wall clock would go wrong in both directions.
        Clock::Get().SetWallClock(Clock::Get().Now() + jump);
        Run(9);
        EXPECT_EQ(adapter->loadFull, 0);
        Run(6);
        EXPECT_GE(adapter->loadFull, 3);
    }
}

TEST_F(StartupTest, NoConfigurationAtAllStillRunsTheLoop) {
    helper = AdAppHelper::Get();
    helper->Init();
    CompleteStartup();
    Run(4);
    EXPECT_EQ(helper->mAdConfig.mVersion, AdConfig{}.mVersion);
    EXPECT_GE(adapter->loadBanner, 2);
}

TEST_F(StartupTest, SdkInitRetryEveryFiveSecondsUntilSuccess) {
    Start(AdConfig{});
    // Two five-second checks fit into 11 s, and each asks again because the fake SDK is not ready
    // yet.
    Run(11);
    EXPECT_EQ(adapter->initSdkCalls, 2);
    adapter->sdkReady = true;
    Run(20);
    EXPECT_EQ(adapter->initSdkCalls, 2);
}

// A late NotReady after Ready: the readiness check still runs and asks the SDK again, so ad
// supply comes back on its own.
TEST_F(StartupTest, ReadinessLostAfterSuccessIsAskedForAgain) {
    Start(AdConfig{});
    adapter->sdkReady = true;
    Run(20);
    const int calls = adapter->initSdkCalls;
    adapter->sdkReady = false;
    // Six seconds are enough for one five-second check to notice the lost readiness.
    Run(6);
    const int asked = adapter->initSdkCalls;
    EXPECT_GT(asked, calls);
    adapter->sdkReady = true;
    Run(20);
    EXPECT_EQ(adapter->initSdkCalls, asked);
}

TEST_F(StartupTest, EnableMarkerForcesEveryFormatOnAlsoAfterReload) {
    android->externalFiles = {"adsplugin_enable_ad", "adsplugin_test_ids"};
    Start(AdConfig{});
    auto check = [&] {
        EXPECT_EQ(helper->mAdConfig.mNgsCtrl->exe, 1);
        EXPECT_EQ(helper->mAdConfig.mVideoCtrl->admob, 100);
        EXPECT_EQ(helper->mAdConfig.mBannerCtrl->exe, 1);
        EXPECT_EQ(helper->mAdConfig.mOpenAdsCtrl->admob, 100);
        EXPECT_EQ(helper->mAdConfig.mRewardFullCtrl->exe, 1);
    };
    check();
    EXPECT_TRUE(helper->mUseTestId);
    // Reloading reads the configuration anew, so the forced values survive only if the marker is
    // applied again.
    helper->ReloadConfig();
    check();
    // The reload's message travels over the bus, so a little time must pass before its effect can
    // be counted.
    Run(0.2);
    EXPECT_EQ(adapter->resetIdCalls, 1);  // bus code 0 rebuilt the adapter's lists
}

TEST_F(StartupTest, FailingMarkerLookupCountsAsAbsent) {
    android->externalFiles = {"adsplugin_test_mode"};
    // The marker is listed as present, but the failing lookup means the helper cannot see it and
    // keeps test mode off.
    android->failure = "bridge down";
    Start(AdConfig{});
    EXPECT_FALSE(helper->mInTestMode);
    EXPECT_FALSE(helper->mUseTestId);
}

TEST_F(StartupTest, DamagedWorkingCopyFallsBackToDefaults) {
    std::filesystem::create_directories(dir / "data/VelomarkAds/Data");
    std::FILE* f = std::fopen((dir / "data/VelomarkAds/Data/android_config.json").c_str(), "w");
    // The text is broken in two ways: the closing brace is missing, and a string stands where the
    // section's object belongs.
    std::fputs("{\"ad_count_ctrl\": \"oops\"", f);
    std::fclose(f);
    helper = AdAppHelper::Get();
    helper->Init();
    CompleteStartup();
    EXPECT_EQ(helper->mAdConfig.mAdCountCtl->exe, 0);
}

}  // namespace
}  // namespace HelperTesting
