#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/adsdk/admob/AdMobTestSupport.h"

namespace AdMobTesting {
namespace {

// The SDK raises every event on its own thread; the adapter must touch its records and call the
// listeners only on the main thread, and still answer each showing exactly once.
class AdMobThreadedTest : public AdMobFixture {
protected:
    // Frames of 50 ms on the manual clock until pred holds; no timing is assumed.
    template <class Pred>
    bool PumpUntil(Pred pred) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!pred()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            Frame(50);
            std::this_thread::yield();
        }
        return true;
    }
};

TEST_F(AdMobThreadedTest, EveryFormatLoadsAndShowsWithCallbacksOnTheMainThreadOnce) {
    host.config.mAdmobPositionFullIds = Ids({"fail0", "ok1"});
    host.config.mAdmobPositionVideoIds = Ids({"okv0"});
    host.config.mAdmobPositionBannerIds = Ids({"okb0"});
    host.config.mAdmobPositionOpenAdIds = Ids({"oko0"});
    host.config.mAdmobPositionRewardFullAdIds = Ids({"okr0"});
    host.config.mNgsCtrl = OpenCtrl<AdConfig::NgsCtrl>();
    host.config.mVideoCtrl = OpenCtrl<AdConfig::VideoCtrl>();
    host.config.mBannerCtrl = OpenCtrl<AdConfig::BannerCtrl>();
    host.config.mOpenAdsCtrl = OpenCtrl<AdConfig::OpenAdsCtrl>();
    host.config.mRewardFullCtrl = OpenCtrl<AdConfig::RewardFullCtrl>();
    // The frames below advance the manual clock faster than a starved SDK thread may answer on a
    // loaded machine; a request time-out of an hour keeps this test about threads, not time-outs
    // (those are tested on the stepped sandbox).
    host.config.mNgsCtrl->adRequestTimeOut = 3600;
    host.config.mVideoCtrl->adRequestTimeOut = 3600;
    host.config.mBannerCtrl->adRequestTimeOut = 3600;
    host.config.mOpenAdsCtrl->adRequestTimeOut = 3600;
    host.config.mRewardFullCtrl->adRequestTimeOut = 3600;
    StartSandbox(Profile(R"("failures": {"duplicate_event_rate": 1})"), SandboxAds::DeliveryMode::Threaded);
    CreateAdapter();
    ASSERT_TRUE(PumpUntil([&] { return adapter->mSdkInitSuccess; }));

    ASSERT_TRUE(PumpUntil([&] {
        adapter->LoadNewFullAd();  // the helper's auto-load, every frame here
        adapter->LoadNewRewardVideo();
        adapter->LoadNewBanner();
        adapter->LoadNewOpen();
        adapter->LoadNewRewardFull();
        return adapter->IsFullAdLoaded() && adapter->IsRewardVideoLoaded() && adapter->IsBannerLoaded() &&
               adapter->IsOpenAdLoaded() && adapter->IsRewardFullLoaded();
    }));
    EXPECT_EQ(listenerLog.Count("failed:ADMOB_FULL:fail0"), 1);

    listenerLog.mCalls.clear();
    adapter->ShowFullAd("f");
    ASSERT_TRUE(PumpUntil([&] { return listenerLog.Count("closed") == 1; }));
    adapter->ShowRewardVideo("v");
    ASSERT_TRUE(PumpUntil([&] { return listenerLog.Count("closed") == 2; }));
    adapter->ShowOpenAd("o");
    ASSERT_TRUE(PumpUntil([&] { return listenerLog.Count("closed") == 3; }));
    adapter->ShowRewardFull("r");
    ASSERT_TRUE(PumpUntil([&] { return listenerLog.Count("closed") == 4; }));
    RunFor(2000);  // let duplicates and reloads settle

    EXPECT_EQ(listenerLog.Outcomes(), (std::vector<std::string>{"open", "closed", "open", "reward", "closed", "open",
                                                                "closed", "open", "reward", "closed"}));
    EXPECT_EQ(listenerLog.mOffMainThread, 0);
    EXPECT_EQ(adapter->mFullAdLoadState->mCurrentCachedCount, 1);  // reloaded after the close
    EXPECT_EQ(adapter->mVideoAdLoadState->mCurrentCachedCount, 1);
    EXPECT_TRUE(crashReports->empty());
}

}  // namespace
}  // namespace AdMobTesting
