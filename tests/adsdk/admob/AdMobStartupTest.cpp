/*
 * Checks how the adapter starts: when SDK initialisation runs and repeats, how each network's
 * result is reported, and how the config turns into request settings, format switches and record
 * lists. Creating the adapter starts nothing yet; the first Frame initialises the SDK and builds
 * the lists, and the adapters' answers arrive as RunFor passes their latency. The tests of
 * settings and switches call the adapter's methods directly with a config of their own.
 */
#include <gtest/gtest.h>

#include "platform/ads/MobileAds.h"
#include "platform/ads/PartnerAdSettings.h"
#include "tests/adsdk/admob/AdMobTestSupport.h"

namespace AdMobTesting {
namespace {

using SandboxAds::MobileAds;

class AdMobStartupTest : public AdMobFixture {};

TEST_F(AdMobStartupTest, InitSdkIsGuardedForThirtySecondsEitherWayOfTheClock) {
    // The main adapter never gets ready, so the helper's retry loop would keep calling InitSdk.
    StartSandbox(Profile(
        "", R"("init": {"adapters": [{"class_name": "sandbox.ads.MobileAds", "ready_rate": 0, "latency_ms": 10}]})"));
    // Ready rate 0 keeps the SDK from ever counting as initialised, so the guard on time is the
    // only thing that can hold back a repeated call.
    CreateAdapter();
    adapter->InitSdk();  // before the first frame: nothing
    EXPECT_EQ(host.Count("ADSDK_广告网络状态", "初始化SDK"), 0);
    // The first frame makes the initial InitSdk call itself, which is why the count reaches 1
    // without another call here.
    Frame();
    EXPECT_TRUE(adapter->mMonoInitSuccess);
    EXPECT_EQ(host.Count("ADSDK_广告网络状态", "初始化SDK"), 1);
    EXPECT_TRUE(MobileAds::IosAppPauseOnBackground());

    // One second short of the guard, so the call is ignored. The next step reaches exactly 30 s,
    // which is already enough.
    Clock::Get().Advance(std::chrono::milliseconds(29'000));
    adapter->InitSdk();
    EXPECT_EQ(host.Count("ADSDK_广告网络状态", "初始化SDK"), 1);
    Clock::Get().Advance(std::chrono::milliseconds(1'000));
    adapter->InitSdk();
    EXPECT_EQ(host.Count("ADSDK_广告网络状态", "初始化SDK"), 2);
    // A clock set back by less than the guard waits too; by the guard or more, initialises again.
    Clock::Get().Advance(std::chrono::milliseconds(-20'000));
    // The last initialisation was at 30 s and the clock now says 10 s, a distance of 20 s, so the
    // call waits. Ten seconds further back the distance is 30 s and it runs again.
    adapter->InitSdk();
    EXPECT_EQ(host.Count("ADSDK_广告网络状态", "初始化SDK"), 2);
    Clock::Get().Advance(std::chrono::milliseconds(-10'000));
    adapter->InitSdk();
    EXPECT_EQ(host.Count("ADSDK_广告网络状态", "初始化SDK"), 3);
    EXPECT_FALSE(adapter->mSdkInitSuccess);
}

TEST_F(AdMobStartupTest, NoNetworkStillInitialisesAndSaysSo) {
    StartSandbox(Profile());
    // Set before the adapter exists, because the first frame already reads the network state. It
    // does not stop initialisation; it only travels along as the label of that event.
    android->networkAvailable = false;
    CreateAdapter();
    Frame();
    ASSERT_EQ(host.Count("ADSDK_广告网络状态", "初始化SDK"), 1);
    EXPECT_EQ(host.events.front().label, "不可用");
}

// Each network yields one event, labelled with the last piece of its class name, its latency and
// its description: 40 ms and "up" give MobileAds_40_up. The ready flag is separate:
// sandbox.ads.MobileAds is ready but ExampleClass is not, so it ends as false.
TEST_F(AdMobStartupTest, CompletionReportsEveryAdapterAndOnlyMarkersDecide) {
    StartSandbox(Profile("", R"("init": {"adapters": [
        {"class_name": "sandbox.ads.MobileAds", "ready_rate": 1, "description": "up", "latency_ms": 40},
        {"class_name": "vendor.Trailing.", "ready_rate": 1, "description": "", "latency_ms": 7},
        {"class_name": "vendor.mediation.ExampleClass", "ready_rate": 0, "not_ready_description": "down", "latency_ms": 12}]})"));
    CreateAdapter();
    // Longer than the slowest latency of 40 ms, so all three networks have answered.
    RunFor(200);
    std::vector<LoggedEvent> init;
    for (const auto& e : host.events)
        if (e.category == "ADSDK_广告初始化状态") init.push_back(e);
    ASSERT_EQ(init.size(), 3u);
    EXPECT_EQ(init[0].action, "Ready");
    EXPECT_EQ(init[0].label, "MobileAds_40_up");
    EXPECT_EQ(init[1].label, "vendor.Trailing._7_");  // empty last piece: the whole class name
    EXPECT_EQ(init[2].action, "NotReady");
    EXPECT_EQ(init[2].label, "ExampleClass_12_down");
    EXPECT_TRUE(host.Logged("Adapter: sandbox.ads.MobileAds is initialized."));
    EXPECT_TRUE(host.Logged("Adapter: vendor.mediation.ExampleClass not ready."));
    // The last marker entry in map order decides.
    EXPECT_FALSE(adapter->mSdkInitSuccess);
}

TEST_F(AdMobStartupTest, EntriesWithoutMarkerLeaveTheFlagAlone) {
    // The sandbox reports its main adapter first; a partner that is not ready afterwards changes
    // nothing but still yields its event.
    StartSandbox(Profile("", R"("init": {"adapters": [
        {"class_name": "sandbox.ads.MobileAds", "ready_rate": 1, "latency_ms": 5},
        {"class_name": "vendor.OtherAdapter", "ready_rate": 0, "latency_ms": 5}]})"));
    CreateAdapter();
    RunFor(200);
    EXPECT_EQ(host.Count("ADSDK_广告初始化状态", "Ready"), 1);
    EXPECT_EQ(host.Count("ADSDK_广告初始化状态", "NotReady"), 1);
    // The main adapter set the flag, and vendor.OtherAdapter, though not ready, must not clear it.
    EXPECT_TRUE(adapter->mSdkInitSuccess);
}

// Only the value 1 of the child switch sets the child tag and the G rating; 0 and 2 both leave
// them unspecified. AdMob test devices go into the request configuration and Facebook ones into
// the partner settings, so F1 and F2 never show up among the AdMob ids.
TEST_F(AdMobStartupTest, RequestConfigurationFollowsTestDevicesAndChildSwitch) {
    struct Case {
        std::vector<std::string> admob, facebook;
        int children;
        std::vector<std::string> expectIds;
        SandboxAds::TagForChildDirectedTreatment expectTag;
        SandboxAds::MaxAdContentRating expectRating;
    };
    using Tag = SandboxAds::TagForChildDirectedTreatment;
    using Rating = SandboxAds::MaxAdContentRating;
    const std::vector<Case> cases = {
        {{"A1", "A2"}, {}, 1, {"A1", "A2"}, Tag::True, Rating::G},
        {{}, {"F1", "F2"}, 0, {}, Tag::Unspecified, Rating::Unspecified},  // map without Admob entry
        {{}, {}, 2, {}, Tag::Unspecified, Rating::Unspecified},
    };
    for (const Case& c : cases) {
        StartSandbox(Profile());
        CreateAdapter();
        // The device lists are given to the host after the adapter is created, so SetAdAttributes
        // has to read them at the time of the call.
        host.admobDevices = c.admob;
        host.facebookDevices = c.facebook;
        AdConfig config;
        // The control block is optional and must be created before a field in it can be set.
        config.mAdCtrl.emplace();
        config.mAdCtrl->adForChildrenEnable = c.children;
        adapter->SetAdAttributes(config);
        const auto applied = MobileAds::GetRequestConfiguration();
        EXPECT_EQ(applied.TestDeviceIds(), c.expectIds);
        EXPECT_EQ(applied.ChildDirectedTreatment(), c.expectTag);
        EXPECT_EQ(applied.MaxContentRating(), c.expectRating);
        EXPECT_EQ(SandboxAds::PartnerAdSettings::TestDevices(), c.facebook);
    }
}

// A format is on only when exe is exactly 1 and admob is above 0: exe 2 with a share of 5 is still
// off, and so is exe 1 with a share of 0.
TEST_F(AdMobStartupTest, SwitchNeedsExeOneAndAShareAboveZero) {
    struct Case {
        int exe, admob;
        bool on;
    };
    for (const Case c : {Case{1, 1, true}, Case{1, 0, false}, Case{0, 5, false}, Case{2, 5, false}}) {
        AdConfig config;
        // The five blocks have different types, so a generic lambda fills them all with the same
        // two values.
        auto set = [&](auto& block) {
            block.emplace();
            block->exe = c.exe;
            block->admob = c.admob;
        };
        set(config.mBannerCtrl);
        set(config.mNgsCtrl);
        set(config.mVideoCtrl);
        set(config.mOpenAdsCtrl);
        set(config.mRewardFullCtrl);
        AdMobAd ad;
        ad.SetAllPlacementEnable(config);
        EXPECT_EQ(ad.mEnableBanner, c.on);
        EXPECT_EQ(ad.mEnableFull, c.on);
        EXPECT_EQ(ad.mEnableVideo, c.on);
        EXPECT_EQ(ad.mEnableOpenAd, c.on);
        EXPECT_EQ(ad.mEnableRewardFull, c.on);
    }
    AdMobAd ad;  // a missing block disables its format
    ad.SetAllPlacementEnable(AdConfig{});
    EXPECT_FALSE(ad.mEnableFull);
}

TEST_F(AdMobStartupTest, FirstFrameBuildsListsAndRegistersEveryId) {
    host.config.mAdmobPositionBannerIds = Ids({"b0"});
    // A repeated id and an empty one each keep their own place, so three entries give three
    // records and the index tells the two f0 records apart.
    host.config.mAdmobPositionFullIds = Ids({"f0", "f0", ""});
    host.config.mAdmobPositionFullIdsTest = Ids({"test-f"});
    StartSandbox(Profile());
    CreateAdapter();
    Frame();
    ASSERT_EQ(adapter->mFullIds.size(), 3u);
    EXPECT_EQ(adapter->mFullIds[1]->mId, "f0");
    EXPECT_EQ(adapter->mFullIds[1]->mIndex, 1);
    EXPECT_EQ(adapter->mFullIds[2]->mId, "");
    EXPECT_TRUE(adapter->mVideoIds.empty());
    // Ids are registered in list order, banners before interstitials, without removing duplicates.
    // The id from the test list appears neither here nor among the records.
    EXPECT_EQ(host.firstLoadRegistered, (std::vector<std::string>{"b0", "f0", "f0", ""}));
    ASSERT_TRUE(adapter->mFullAdLoadState);
    EXPECT_EQ(adapter->mFullAdLoadState->mCurrentRequestIndex, 0);
}

}  // namespace
}  // namespace AdMobTesting
