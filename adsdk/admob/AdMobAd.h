#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "adsdk/admob/AdLoadState.h"
#include "adsdk/admob/AdMobHost.h"
#include "adsdk/admob/AdmobBannerClazzAd.h"
#include "adsdk/admob/AdmobFullClazzAd.h"
#include "adsdk/admob/AdmobOpenClazzAd.h"
#include "adsdk/admob/AdmobRewardFullClazzAd.h"
#include "adsdk/admob/AdmobVideoClazzAd.h"
#include "adsdk/api/AdFormat.h"
#include "adsdk/api/AdType.h"
#include "adsdk/api/AdStateListener.h"
#include "adsdk/api/RewardListener.h"
#include "adsdk/utils/SingletonMonoDontDestroy.h"

namespace SandboxAds {
class InitializationStatus;
class ResponseInfo;
class AdError;
struct AdValueEventArgs;
}  // namespace SandboxAds

namespace VelomarkAds {

class AdConfig;

// The one adapter between the ad helper and the mobile ads SDK. For each of the five formats it
// keeps an ordered list of ad unit records, a waterfall load state and the last request time of
// every unit id; it loads through the lists (time-outs, pauses between cycles, retry limits,
// minimum request intervals, cache limits), shows the first loaded ad and reports every step to
// the helper's listeners and analytics.
//
// Wiring (AdAppHelper::InitAdObject): Get(), then SetAppHelper, the two listeners and
// SetAllPlacementEnable before the first frame; on a later configuration SetAllPlacementEnable
// and ResetId. Start-up runs on the first frame that has a helper.
//
// Threads: every public operation on the main thread. SDK events may arrive on the SDK's thread;
// each handler only hands its work to the main thread through MobileAdsEventExecutor, so records,
// load states, lists and listener calls are main-thread only and need no lock. Every listener
// call and every analytics report therefore happens on the main thread, in the order the SDK
// raised the events. Each request answers at most once (duplicate and superseded answers are
// dropped) and each showing reports at most one open, one close and one reward outcome.
class AdMobAd : public SingletonMonoDontDestroy<AdMobAd> {
public:
    AdMobAd();
    ~AdMobAd() override;

    // --- start-up and request settings ----------------------------------------------------
    // True once the SDK's initialisation report said the main adapter is ready (not sticky).
    bool mSdkInitSuccess = false;

    // The helper (not owned; it lives for the process). Call before the first frame.
    void SetAppHelper(AdMobHost* helper) { mAppHelper = helper; }
    [[nodiscard]] AdMobHost* GetAppHelper() const { return mAppHelper; }

    // Global request configuration: test devices, child-directed treatment.
    void SetAdAttributes(const AdConfig& adConfig);
    // Asks the SDK to initialise, at most once per 30 s and only after the first-frame start-up.
    void InitSdk();
    // Sets the five per-format switches from the control blocks (exe == 1 and admob > 0).
    void SetAllPlacementEnable(const AdConfig& adConfig);
    // Rebuilds the five record lists from a new configuration, keeping loaded and in-flight
    // records whose id, position and list place are unchanged.
    void ResetId(const AdConfig& adConfig);

    // --- loaders (waterfall) ----------------------------------------------------------------
    // Each issues at most one request and returns at once when no load is due.
    void LoadNewFullAd();
    void LoadNewRewardVideo();
    void LoadNewBanner();
    void LoadNewOpen();
    void LoadNewRewardFull();
    // Request one unit; a null record does nothing.
    void LoadNewFullAd(const std::shared_ptr<AdmobFullClazzAd>& clazzAd);
    void LoadNewRewardVideo(const std::shared_ptr<AdmobVideoClazzAd>& clazzAd);
    void LoadNewBanner(const std::shared_ptr<AdmobBannerClazzAd>& clazzAd);
    void LoadNewOpenAd(const std::shared_ptr<AdmobOpenClazzAd>& clazzAd);
    void LoadNewRewardFull(const std::shared_ptr<AdmobRewardFullClazzAd>& clazzAd);
    // The helper took `newClazzAd` for display: uncount it and send the record back to the waterfall.
    void LoadNewBannerWhenBannerShow(const std::shared_ptr<AdmobBannerClazzAd>& newClazzAd);
    // First banner record in list order that is loaded and has a banner object; null if none.
    [[nodiscard]] std::shared_ptr<AdmobBannerClazzAd> GetLoadedAdmobBannerClazzAd() const;

    // --- loaded checks ----------------------------------------------------------------------
    // Video, banner and rewarded interstitial also answer false while mSdkInitSuccess is false.
    [[nodiscard]] bool IsFullAdLoaded() const;
    [[nodiscard]] bool IsRewardVideoLoaded() const;
    [[nodiscard]] bool IsBannerLoaded() const;
    [[nodiscard]] bool IsOpenAdLoaded() const;
    [[nodiscard]] bool IsRewardFullLoaded() const;
    [[nodiscard]] static bool IsFullAdLoaded(const AdmobFullClazzAd* clazzAd);
    [[nodiscard]] static bool IsRewardVideoLoaded(const AdmobVideoClazzAd* clazzAd);
    [[nodiscard]] static bool IsBannerLoaded(const AdmobBannerClazzAd* clazzAd);
    [[nodiscard]] static bool IsOpenAdLoaded(const AdmobOpenClazzAd* clazzAd);
    [[nodiscard]] static bool IsRewardFullLoaded(const AdmobRewardFullClazzAd* clazzAd);
    [[nodiscard]] bool IsFullAdLoaded(int position) const;

    // --- show calls -------------------------------------------------------------------------
    // Show the first loaded record of the format (nothing when none is loaded). The outcome comes
    // through the listeners: CallAdOpen, then CallAdClosed (and for the rewarded formats CallReward
    // or CallRewardCancel) exactly once per showing; a showing that cannot start answers
    // CallAdClosed at once.
    void ShowFullAd(const std::string& fullName);
    void ShowRewardVideo(const std::string& videoName);
    void ShowOpenAd(const std::string& openName);
    void ShowRewardFull(const std::string& rewardFullName);
    void ShowFullAd(const std::shared_ptr<AdmobFullClazzAd>& clazzAd, const std::string& fullName);
    void ShowRewardVideo(const std::shared_ptr<AdmobVideoClazzAd>& clazzAd, const std::string& videoName);
    void ShowOpenAd(const std::shared_ptr<AdmobOpenClazzAd>& clazzAd, const std::string& openName);
    void ShowRewardFull(const std::shared_ptr<AdmobRewardFullClazzAd>& clazzAd, const std::string& rewardFullName);

    // Ad type of a response by the mediation adapter that served it ("facebook", "unity", else the
    // network's own type). Throws std::out_of_range ("adFormat") for a format outside the five.
    [[nodiscard]] AdType GetAdType(const std::optional<SandboxAds::ResponseInfo>& responseInfo, AdFormat adFormat) const;

    // --- state (read by the helper and tests; written by the adapter) -------------------------
    std::unique_ptr<AdLoadState> mFullAdLoadState;
    std::unique_ptr<AdLoadState> mVideoAdLoadState;
    std::unique_ptr<AdLoadState> mBannerLoadState;
    std::unique_ptr<AdLoadState> mOpenAdLoadState;
    std::unique_ptr<AdLoadState> mRewardFullLoadState;

    std::vector<std::shared_ptr<AdmobBannerClazzAd>> mBannerIds;
    std::vector<std::shared_ptr<AdmobFullClazzAd>> mFullIds;
    std::vector<std::shared_ptr<AdmobVideoClazzAd>> mVideoIds;
    std::vector<std::shared_ptr<AdmobOpenClazzAd>> mOpenIds;
    std::vector<std::shared_ptr<AdmobRewardFullClazzAd>> mRewardFullIds;

    bool mEnableBanner = false;
    bool mEnableFull = false;
    bool mEnableVideo = false;
    bool mEnableOpenAd = false;
    bool mEnableRewardFull = false;

    // Ad unit id -> ms of its last request (TimeUtil clock); basis of the minimum interval.
    std::map<std::string, std::int64_t> mFullIdLastRequestTimeMap;
    std::map<std::string, std::int64_t> mBannerLastRequestTimeMap;
    std::map<std::string, std::int64_t> mVideoLastRequestTimeMap;
    std::map<std::string, std::int64_t> mOpenLastRequestTimeMap;
    std::map<std::string, std::int64_t> mRewardFullLastRequestTimeMap;

    // Placement name of the last show call of each format; "" until the first.
    std::string mFullAdName;
    std::string mVideoAdName;
    std::string mOpenAdName;
    std::string mRewardFullAdName;

    std::shared_ptr<AdStateListener> mAdStateListener;  // may be null
    std::shared_ptr<RewardListener> mRewardListener;    // may be null

    std::int64_t mLastInitTime = 0;  // ms of the last initialise call
    bool mMonoInitSuccess = false;   // the first-frame start-up has run

    // Minimum gap between two initialise calls, ms.
    static constexpr std::int64_t InitGuardMillis = 30000;

protected:
    void Start() override;
    void Update() override;

public:
    // Per-request closures (defined in the .cpp); public only so the handlers' helpers can name them.
    struct FullRequest;
    struct VideoRequest;
    struct BannerRequest;
    struct OpenRequest;
    struct RewardFullRequest;

private:
    void StartUp();
    void OnInitializationComplete(const SandboxAds::InitializationStatus& status);
    void BuildLists(const AdConfig& adConfig);

    void DebugText(const std::string& text);
    void Report(const std::string& category, const std::string& action, const std::string& label);
    [[nodiscard]] bool NetworkReachable() const;

    void OnFullLoaded(FullRequest& request);
    void OnFullFailedToLoad(FullRequest& request, const std::string& message);
    void OnFullOpening(FullRequest& request);
    void OnFullClick(FullRequest& request);
    void OnFullClosed(FullRequest& request);
    void OnFullFailedToShow(FullRequest& request, const std::string& message);
    void OnFullPaid(FullRequest& request, const SandboxAds::AdValueEventArgs& value);

    void OnVideoLoaded(VideoRequest& request);
    void OnVideoFailedToLoad(VideoRequest& request, const std::string& message);
    void OnVideoOpening(VideoRequest& request);
    void OnVideoClosed(VideoRequest& request);
    void OnVideoReward(VideoRequest& request);
    void OnVideoFailedToShow(VideoRequest& request, const std::string& message);
    void OnVideoPaid(VideoRequest& request, const SandboxAds::AdValueEventArgs& value);

    void SendBannerRequest(const std::shared_ptr<BannerRequest>& request);
    void OnBannerLoaded(BannerRequest& request);
    void OnBannerFailedToLoad(BannerRequest& request, const std::string& message);
    void OnBannerClick(BannerRequest& request);
    void OnBannerPaid(BannerRequest& request, const SandboxAds::AdValueEventArgs& value);

    void OnOpenLoaded(OpenRequest& request);
    void OnOpenFailedToLoad(OpenRequest& request, const std::string& message);
    void OnOpenOpening(OpenRequest& request);
    void OnOpenClosed(OpenRequest& request);
    void OnOpenFailedToShow(OpenRequest& request, const std::string& message);

    void OnRewardFullLoadComplete(const std::shared_ptr<RewardFullRequest>& request,
                                  const std::shared_ptr<SandboxAds::RewardedInterstitialAd>& ad,
                                  const std::string& error);
    void OnRewardFullPresented(RewardFullRequest& request);
    void OnRewardFullDismissed(RewardFullRequest& request);
    void OnRewardFullFailedToPresent(RewardFullRequest& request, const std::string& message);
    void OnRewardFullReward(RewardFullRequest& request);
    void OnRewardFullPaid(RewardFullRequest& request, const SandboxAds::AdValueEventArgs& value);

    template <class Record, class Ad>
    void KeepDropped(const std::vector<std::shared_ptr<Record>>& dropped, Ad Record::*ad);

    void ReportPaid(const std::string& id, const char* valuePrefix, AdType adType,
                    const SandboxAds::AdValueEventArgs& value);
    void ReportOpening(AdType adType, const std::string& id, std::int32_t position, const char* showLabel,
                       const char* placementCategory, const std::string& placementName);

    AdMobHost* mAppHelper = nullptr;
    // Latest request of each rewarded-interstitial record: its ad arrives with the answer, so the
    // record cannot name its request by the ad object until then. Main thread only.
    std::map<const AdmobRewardFullClazzAd*, std::weak_ptr<RewardFullRequest>> mRewardFullRequests;
    // Records a rebuild left out that live on: in-flight ones (kept by their own request: record
    // -> ad -> handler -> request -> record) and a banner the helper still shows. Each entry lets
    // go of its ad's handlers when the adapter goes; expired entries are pruned on the next
    // rebuild. Main thread only.
    struct DroppedRecord {
        std::weak_ptr<void> record;
        std::function<void()> release;
    };
    std::vector<DroppedRecord> mDroppedRecords;
};

}  // namespace VelomarkAds
