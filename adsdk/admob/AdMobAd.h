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
#include "adsdk/api/AdStateListener.h"
#include "adsdk/api/AdType.h"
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
class AdUnitRecord;
struct AdFormatRow;
struct AdUnitRequest;

// The one adapter between the ad helper and the mobile ads SDK. For each of the five formats it
// keeps an ordered list of ad unit records, a waterfall load state and the last request time of
// every unit id; it loads through the lists (time-outs, pauses between cycles, retry limits,
// minimum request intervals, cache limits), shows the first loaded ad and reports every step to
// the helper's listeners and analytics.
//
// The waterfall (AdMobAd_Waterfall.cpp), the list rebuild (AdMobAd_Lists.cpp) and the show path
// (AdMobAd_Show.cpp) are written once; what differs between the formats (texts, labels, retry
// rule, index resets, clean-up) is one row per format of the format table (AdFormatTable.h), and
// the ads SDK calls of each format are its port (AdMobAd_Sdk.cpp). Each record has one state
// (idle, requesting, loaded, showing), changed only through ChangeState, which keeps the
// format's cached count in step: a record is counted once while it holds a loaded or showing ad.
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
    // A full-screen ad of any format is on screen (from its show call until its close or failed
    // show); no other full-screen show starts meanwhile.
    [[nodiscard]] bool IsFullScreenAdShowing() const;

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
    [[nodiscard]] AdType GetAdType(const std::optional<SandboxAds::ResponseInfo>& responseInfo,
                                   AdFormat adFormat) const;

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

    // Ad unit id -> ms of elapsed time (TimeUtil monotonic) of its last request; basis of the minimum interval.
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

private:
    friend struct AdMobSdkGlue;  // the ads SDK side of each format (AdMobAd_Sdk.cpp)

    // start-up (AdMobAd_Startup.cpp)
    void StartUp();
    void OnInitializationComplete(const SandboxAds::InitializationStatus& status);

    // lists (AdMobAd_Lists.cpp)
    void BuildLists(const AdConfig& adConfig);
    void RebuildList(const AdFormatRow& row, const AdConfig& adConfig, bool test);
    // A record a rebuild left without a place while it is in flight or on screen: kept alive by
    // its own request until its answer or the end of its showing.
    void KeepAside(const AdFormatRow& row, const std::shared_ptr<AdUnitRecord>& record);
    // Lets go of a record that has no place any more: uncounted, its ad released as the format's
    // clean-up says.
    void ReleaseRecord(const AdFormatRow& row, AdUnitRecord& record);
    [[nodiscard]] bool InList(const AdFormatRow& row, const AdUnitRecord& record) const;

    // waterfall (AdMobAd_Waterfall.cpp)
    void Load(const AdFormatRow& row);
    void RequestUnit(const AdFormatRow& row, const std::shared_ptr<AdUnitRecord>& record);
    void ReportRequest(AdUnitRequest& request);
    void DispatchLoad(const AdFormatRow& row);
    void OnAdLoaded(AdUnitRequest& request);
    void OnAdFailedToLoad(AdUnitRequest& request, const std::string& message);
    void OnBannerArrived(AdUnitRecord& record);

    // showing (AdMobAd_Show.cpp)
    [[nodiscard]] bool AnyLoaded(const AdFormatRow& row) const;
    void ShowFirstLoaded(const AdFormatRow& row, const std::string& name);
    void ShowRecord(const AdFormatRow& row, const std::shared_ptr<AdUnitRecord>& record, const std::string& name);
    void OnAdOpening(AdUnitRequest& request);
    void OnAdClick(AdUnitRequest& request);
    void OnAdClosed(AdUnitRequest& request);
    void OnAdFailedToShow(AdUnitRequest& request, const std::string& message);
    void OnAdReward(AdUnitRequest& request);
    void OnAdPaid(AdUnitRequest& request, const SandboxAds::AdValueEventArgs& value);
    // The showing of `request` has ended (close or failed show); `stillLoaded`: the ad can be
    // shown again.
    void EndShowing(AdUnitRequest& request, bool stillLoaded);
    void AnswerShowRefused(const AdFormatRow& row, AdUnitRecord& record);

    // the one state change, and the cached count kept in step with it
    void ChangeState(const AdFormatRow& row, AdUnitRecord& record, AdUnitState state);
    void Count(const AdFormatRow& row, AdUnitRecord& record);
    [[nodiscard]] AdType TypeOf(const AdFormatRow& row, const AdUnitRecord& record) const;
    [[nodiscard]] static bool IsLatest(const AdUnitRequest& request);

    void DebugText(const std::string& text);
    void Report(const std::string& category, const std::string& action, const std::string& label);
    [[nodiscard]] bool NetworkReachable() const;

    AdMobHost* mAppHelper = nullptr;
    struct AsideRecord {
        const AdFormatRow* row;
        std::weak_ptr<AdUnitRecord> record;
    };
    // Records a rebuild left out that live on (in flight, on screen, or a banner the helper still
    // shows). Their ads let go of their handlers when the adapter goes; expired entries are
    // pruned on the next rebuild. Main thread only.
    std::vector<AsideRecord> mAsideRecords;
};

}  // namespace VelomarkAds
