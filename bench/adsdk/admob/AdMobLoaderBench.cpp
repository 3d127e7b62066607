// Cost of the adapter's loaders when no load is due: the helper calls all of them every second
// (and on demand), so the early returns must stay cheap.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "adsdk/admob/AdMobAd.h"
#include "adsdk/config/AdConfig.h"
#include "adsdk/utils/TimeUtil.h"
#include "engine/core/Debug.h"

namespace {

using namespace VelomarkAds;

class BenchHost : public AdMobHost {
public:
    AdConfig config;
    const AdConfig* GetAdMobConfig() override { return &config; }
    bool GetUseTestId() override { return false; }
    std::vector<std::string> GetTestDeviceIds(AdNetwork) override { return {}; }
    bool GetIsPaused() override { return false; }
    bool GetBannerCallShowing() override { return false; }
    bool IsBannerShowing() override { return false; }
    bool IsBannerShowingWithAd() override { return false; }
    void ShowBannerWithoutPosition() override {}
    void SetFirstLoadAdStates(const std::string&) override {}
    void UploadFirstLoadAdStates(const std::string&, bool) override {}
    void AdapterDebugLog(const std::string&) override {}
    void AdapterLogEvent(const std::string&, const std::string&, const std::string&) override {}
    SandboxAds::AdSize GetBannerAdSize() override { return SandboxAds::AdSize::Banner; }
    SandboxAds::AdPosition GetBannerAdPosition() override { return SandboxAds::AdPosition::Bottom; }
    bool GetOpenAdIsLandScape() override { return false; }
};

template <class Ctrl>
Ctrl Block() {
    Ctrl c;
    c.exe = 1;
    c.admob = 1;
    c.adMaxCacheCount = 2;
    c.adRequestTimeOut = 30;
    c.adLoopIntervalTime = 30;
    c.adRetryCount = 100;
    return c;
}

template <class Record>
void FillList(std::vector<std::shared_ptr<Record>>& list, int count) {
    for (int i = 0; i < count; ++i) {
        auto r = std::make_shared<Record>();
        r->mId = "ca-app-pub-0000000000000000/" + std::to_string(1000 + i);
        r->mIndex = i;
        list.push_back(std::move(r));
    }
}

// An adapter whose five formats each have a request in flight that has not timed out: the
// state a loader sees on most auto-load ticks.
struct Rig {
    BenchHost host;
    AdMobAd ad;
    Rig() {
        host.config.mNgsCtrl = Block<AdConfig::NgsCtrl>();
        host.config.mVideoCtrl = Block<AdConfig::VideoCtrl>();
        host.config.mBannerCtrl = Block<AdConfig::BannerCtrl>();
        host.config.mOpenAdsCtrl = Block<AdConfig::OpenAdsCtrl>();
        host.config.mRewardFullCtrl = Block<AdConfig::RewardFullCtrl>();
        ad.SetAppHelper(&host);
        ad.SetAllPlacementEnable(host.config);
        ad.mSdkInitSuccess = true;
        const std::int64_t now = TimeUtil::GetCurrentTimeInMills();
        for (auto* state : {&ad.mFullAdLoadState, &ad.mVideoAdLoadState, &ad.mBannerLoadState, &ad.mOpenAdLoadState,
                            &ad.mRewardFullLoadState}) {
            *state = std::make_unique<AdLoadState>();
            (*state)->mRequesting = true;
            (*state)->mLastRequestTime = now;
        }
        FillList(ad.mFullIds, 6);
        FillList(ad.mVideoIds, 6);
        FillList(ad.mBannerIds, 6);
        FillList(ad.mOpenIds, 3);
        FillList(ad.mRewardFullIds, 3);
    }
};

void BM_LoaderNotDue_InFlight(benchmark::State& state) {
    Debug::SetConsoleEnabled(false);
    Rig rig;
    for (auto _ : state) rig.ad.LoadNewFullAd();
    benchmark::DoNotOptimize(rig.ad.mFullAdLoadState->mCurrentRequestIndex);
}
BENCHMARK(BM_LoaderNotDue_InFlight);

// Idle but at the cache limit: the check runs past the time-out step.
void BM_LoaderNotDue_CacheFull(benchmark::State& state) {
    Debug::SetConsoleEnabled(false);
    Rig rig;
    rig.ad.mFullAdLoadState->mRequesting = false;
    rig.ad.mFullAdLoadState->mCurrentCachedCount = 2;
    for (auto _ : state) rig.ad.LoadNewFullAd();
    benchmark::DoNotOptimize(rig.ad.mFullAdLoadState->mCurrentRequestIndex);
}
BENCHMARK(BM_LoaderNotDue_CacheFull);

// One auto-load tick: the five network formats plus a stand-in for the sixth source (the
// recommended-app ads, whose own check is a flag and a count).
void BM_AutoLoadTick_SixSources(benchmark::State& state) {
    Debug::SetConsoleEnabled(false);
    Rig rig;
    bool recommendLoaded = true;
    int recommendCount = 3;
    for (auto _ : state) {
        rig.ad.LoadNewBanner();
        rig.ad.LoadNewFullAd();
        rig.ad.LoadNewRewardVideo();
        rig.ad.LoadNewOpen();
        rig.ad.LoadNewRewardFull();
        benchmark::DoNotOptimize(recommendLoaded || recommendCount > 0);
    }
}
BENCHMARK(BM_AutoLoadTick_SixSources);

}  // namespace

BENCHMARK_MAIN();
