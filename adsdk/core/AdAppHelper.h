#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "adsdk/admob/AdMobHost.h"
#include "adsdk/api/AdEventArgs.h"
#include "adsdk/api/AdNetwork.h"
#include "adsdk/api/AdReport.h"
#include "adsdk/api/RewardResultType.h"
#include "adsdk/cloud/AbstractAnalytic.h"
#include "adsdk/config/AdConfig.h"
#include "adsdk/core/AdAppHelperPorts.h"
#include "adsdk/core/AdStatisticsBean.h"
#include "adsdk/core/EventBean.h"
#include "adsdk/utils/SingletonMonoDontDestroy.h"
#include "engine/core/Ref.h"
#include "engine/services/Resources.h"
#include "eventbus/HandlerTable.h"
#include "platform/ads/AdPosition.h"
#include "platform/ads/AdSize.h"

class GameObject;

namespace VelomarkAds {

class AdStateListener;
class AdmobBannerClazzAd;
class RewardListener;

// The one banner slot on screen (see AdAppHelper_Banner.cpp). Main thread only.
class BannerContainer {
public:
    std::shared_ptr<AdmobBannerClazzAd> mClazzAd;  // the record in the slot, or null
    std::int64_t mLastActiveTime =
        0;  // ms of elapsed time (TimeUtil monotonic): the slot's banner, or the empty show, became active
    std::int64_t mRefreshTime = 0;  // ms of elapsed time (TimeUtil monotonic): last automatic refresh
    bool mEmptyShow = false;        // the game wants a banner and none could be shown

    // True when a record is in the slot and flagged as showing.
    [[nodiscard]] bool GetIsShowing() const;
    // Nothing without a record; otherwise clears mEmptyShow and flags the record.
    void SetIsShowing(bool value);
};

// The facade of the ad layer: start-up and local configuration, the show policy of full-screen
// and rewarded ads, the banner slot, app-open ads behind the loading screen, the listeners'
// handlers, the stored counters and the analytics path. One per process (a component on the
// object "AdAppHelper" that survives scene loads).
//
// Threads: every public operation is a main-thread call, except the three string LogEvent
// overloads, DebugLog and UploadFirstLoadAdStates, which the adapter may call from the ads SDK's
// thread (they only read mAdConfig and mInTestMode, and the first-load map is guarded by
// mFirstLoadMutex). The listener handlers run on the reporting thread and only queue their work
// on the ads package's main-thread dispatcher. Every callback handed in by the game is called
// exactly once, on the main thread.
class AdAppHelper : public SingletonMonoDontDestroy<AdAppHelper>, public AdMobHost {
public:
    using BoolCallback = std::function<void(bool)>;
    using RewardCallback = std::function<void(RewardResultType)>;
    using LoadingAction = std::function<void(int)>;  // 0: screen up, 1: screen finished

    AdAppHelper();
    ~AdAppHelper() override;

    // ---- static settings (set before Init) --------------------------------------------------
    static inline std::map<int, std::vector<std::string>> mTestDevice;  // AdNetwork value -> ids
    // constinit: set at compile time, so no start-up order between files applies.
    static inline constinit SandboxAds::AdSize mAdSize = SandboxAds::AdSize::Banner;
    static inline SandboxAds::AdPosition mAdPosition = SandboxAds::AdPosition::Bottom;
    static inline bool mOpenAdIsLandScape = false;
    static inline bool mUseErrorLog = false;
    // The analytics sink; FireAnalytic::Instance() on first use. Tests may set it.
    static inline AbstractAnalytic* mSAnalytic = nullptr;

    static void AddTestDevice(const AdNetwork& adNetwork, const std::string& deviceId);
    static void SetBannerConfig(const SandboxAds::AdSize& size, SandboxAds::AdPosition position);
    static void SetOpenAdIsLandScape(bool isLandScape);
    static void UseErrorLog(bool errorLog);
    static void SetTermPrivacyUrl(const std::string& termUrl, const std::string& privacyUrl);
    static const std::string& TermServiceUrl();
    static const std::string& PrivacyPolicyUrl();

    // ---- start-up and configuration (AdAppHelper_Startup.cpp) -------------------------------
    // Only the first call does anything; the configuration is read over the next frames.
    void Init();
    // Re-reads the working copy and asks the adapter (bus code 0) to rebuild its lists. Never throws.
    void ReloadConfig();
    // Bus handler (main thread, physics step).
    void ReceiveEvent(const EventBean& eventBean);
    SINKHOLE_HANDLERS(AdAppHelper,
                      SINKHOLE_SUBSCRIBE(AdAppHelper, ReceiveEvent, SubscriberMain(0, ExecuteType::FIXEDUPDATE)))

    // Load requests: queued on the bus at the end of the frame; empty network = AdNetwork::All.
    void LoadNewFullAd(std::optional<AdNetwork> adNetwork = std::nullopt);
    void LoadNewRewardVideoAd(std::optional<AdNetwork> adNetwork = std::nullopt);
    void LoadNewBanner(std::optional<AdNetwork> adNetwork = std::nullopt);
    void LoadNewOpenAd(std::optional<AdNetwork> adNetwork = std::nullopt);
    void LoadNewRewardFullAd(std::optional<AdNetwork> adNetwork = std::nullopt);
    void LoadNewRecommendCustom();

    // ---- show policy (AdAppHelper_Show.cpp) -------------------------------------------------
    [[nodiscard]] bool IsFullAdLoaded(const AdReport* adReport = nullptr);
    // callBack: true when a shown ad closed, false when nothing could be shown.
    void ShowFullAd(const std::string& fullName, BoolCallback callBack);
    [[nodiscard]] bool IsRewardVideoLoaded(const AdReport* adReport = nullptr);
    void ShowRewardVideoAd(const std::string& videoName, RewardCallback callBack);
    [[nodiscard]] bool IsRewardFullLoaded(const AdReport* adReport = nullptr);
    void ShowRewardFullAd(const std::string& rewardFullName, RewardCallback callBack);
    [[nodiscard]] bool IsCustomLoaded() const;
    void ShowCustomRecommendBean(const std::string& posName,
                                 std::function<void(const AdConfig::RecommendBean&)> action);
    void ClickCustomRecommendBean(const std::string& posName, const AdConfig::RecommendBean& recommendBean);
    void ExitGame();
    void FinishApp();

    // ---- banner (AdAppHelper_Banner.cpp) ----------------------------------------------------
    void ShowBanner(std::optional<SandboxAds::AdPosition> adPosition = std::nullopt);
    void HideBanner();
    [[nodiscard]] bool IsBannerShowing() override;
    [[nodiscard]] bool IsBannerShowingWithAd() override;
    [[nodiscard]] bool IsBannerLoaded() const;

    // ---- app-open ads and loading screen (AdAppHelper_OpenAd.cpp) ---------------------------
    void ShowLoadingPanel(LoadingAction action, bool fromPrivacy, bool withOpenAd);
    [[nodiscard]] bool IsOpenAdLoaded(const AdReport* adReport = nullptr);
    // callBack: true when the ad closed, false at once when none was ready.
    void ShowOpenAd(const std::string& openName, BoolCallback callBack);
    void CancelOpenCallBack();
    void OnApplicationPause(bool pauseStatus) override;

    // ---- listeners (AdAppHelper_Listeners.cpp) ----------------------------------------------
    // The recommended-app source ends each of its full-screen shows here (any thread).
    void CallbackShowFull(bool result);

    // ---- counters and reporting (AdAppHelper_Reporting.cpp) ---------------------------------
    void UpdateAdCountCtrl();
    void LogEvent(const std::string& category, const std::string& action, const std::string& label);
    void LogEvent(const std::string& category, const std::string& action);
    void LogEvent(const std::string& category, const std::string& action, std::int64_t value);
    void LogEvent(const std::string& category, const AnalyticTable& table);
    void DebugLog(const std::string& log);
    void SetFirstLoadAdStates(const std::string& id) override;
    void UploadFirstLoadAdStates(const std::string& id, bool loaded) override;

    // ---- AdMobHost (what the adapter asks of the helper) ------------------------------------
    const AdConfig* GetAdMobConfig() override { return &mAdConfig; }
    bool GetUseTestId() override { return mUseTestId; }
    std::vector<std::string> GetTestDeviceIds(AdNetwork network) override;
    bool GetIsPaused() override { return mIsPaused; }
    bool GetBannerCallShowing() override { return mBannerCallShowing; }
    void ShowBannerWithoutPosition() override { ShowBanner(); }
    void AdapterDebugLog(const std::string& text) override { DebugLog(text); }
    void AdapterLogEvent(const std::string& category, const std::string& action, const std::string& label) override {
        LogEvent(category, action, label);
    }
    SandboxAds::AdSize GetBannerAdSize() override { return mAdSize; }
    SandboxAds::AdPosition GetBannerAdPosition() override { return mAdPosition; }
    bool GetOpenAdIsLandScape() override { return mOpenAdIsLandScape; }

    // ---- state (public properties and what tests read) --------------------------------------
    AdConfig mAdConfig;
    std::string mFirstEnterDate;
    std::int64_t mFirstEnterTime = 0;
    std::int64_t mEnterTime = 0;  // ms of elapsed time (TimeUtil monotonic) at this start
    // ad_load_delay seconds of elapsed time have passed since this start (loads may begin).
    [[nodiscard]] bool LoadDelayPassed() const;
    bool mIsInited = false;
    bool mInTestMode = false;
    bool mUseTestId = false;
    bool mIsPaused = false;
    std::unique_ptr<AdStatisticsBean> mAdStatisticsBean;
    std::unique_ptr<IAdNetworkPort> mAdMobAd;
    std::unique_ptr<IRecommendPort> mRecommendAd;
    std::unique_ptr<BannerContainer> mBannerContainer;
    std::shared_ptr<AdStateListener> mAdStateListener;
    std::shared_ptr<RewardListener> mRewardListener;
    bool mFullAdShowing = false;
    bool mFullAdShowPending = false;
    std::int64_t mLastShowFullTime = 0;           // ms (TimeUtil)
    std::int64_t mLastShowVideoTime = 0;          // ms (TimeUtil)
    std::int64_t mLastShowRecommendFullTime = 0;  // ms (TimeUtil); set when a recommended show ends
    BoolCallback mShowFullAdCallback;
    BoolCallback mShowOpenAdCallback;
    RewardCallback mShowVideoAdCallback;
    RewardCallback mShowRewardFullAdCallback;
    std::shared_ptr<EventBean> mAutoLoadAdEventBean;
    std::shared_ptr<EventBean> mAutoRefreshAdEventBean;
    std::shared_ptr<EventBean> mReInitAdmobSdkEventBean;
    bool mLoadingShowing = false;
    bool mIsFirstShowOpenAd = true;
    std::shared_ptr<AdmobBannerClazzAd> mBackupAdmobBannerClazzAd;
    bool mBannerCallShowing = false;
    Prefab mLoadingTemplate;
    Ref<GameObject> mLoadingPanel;
    bool mIsPreShowLoadingBannerShowing = false;
    bool mFirstLoadPanel = true;

    static constexpr const char* LoadingPanelPath = "Prefab/LoadingPanel";

private:
    // Start-up steps.
    void InitTestMode();
    void InitAdConfig(std::function<void()> action);
    void WriteConfigToFile(std::function<void()> resultAction);
    void LoadAdConfigFromAssetFilePath(const std::string& assetPath,
                                       std::function<void(std::optional<AdConfig>)> action);
    std::optional<AdConfig> LoadAdConfigFromFilePath(const std::string& path);
    void ReadConfig();
    void InitAdObject();
    void OnInitCompleted();
    [[nodiscard]] bool IsAdSilent() const;
    void PostLoadRequest(int eventCode, std::optional<AdNetwork> adNetwork);
    void RunLoadStep(int eventCode, std::optional<AdNetwork> adNetwork);
    void LoadNewFullAdInternal(std::optional<AdNetwork> adNetwork);
    void LoadNewRewardVideoAdInternal(std::optional<AdNetwork> adNetwork);
    void LoadNewBannerInternal(std::optional<AdNetwork> adNetwork);
    void LoadNewOpenAdInternal(std::optional<AdNetwork> adNetwork);
    void LoadNewRewardFullAdInternal(std::optional<AdNetwork> adNetwork);
    void LoadNewRecommendCustomInternal();
    void PostBusEvent(const std::shared_ptr<EventBean>& bean, int delaySeconds);

    // Show policy.
    bool AllowShowFullAd(bool reportChance);
    bool AllowRecommendAd() const;
    bool IsRecommendAdLoaded() const;
    // A full-screen ad of the ads network is on screen: no other full-screen show may start.
    bool FullScreenAdUp() const;
    void ShowFullAd(const AdNetwork& adNetwork, const std::string& fullName);
    void ShowRewardVideoAd(const AdNetwork& adNetwork, const std::string& videoName);
    void ShowRewardFullAd(const AdNetwork& adNetwork, const std::string& rewardFullName);
    void ReportReadiness(const char* category, const AdReport* adReport, bool loaded);
    struct RewardedKind;
    static const RewardedKind kRewardVideo;
    static const RewardedKind kRewardFull;
    void RequestRewarded(const RewardedKind& kind, bool loaded, const std::string& name, RewardCallback callBack);
    void ShowRewarded(const RewardedKind& kind, const AdNetwork& adNetwork, const std::string& name);

    // Banner.
    bool IsBannerShowingWithEmpty() const;
    void PutBackupInSlot(SandboxAds::AdPosition position);
    void AutoRefreshBanner();

    // App-open ads and the loading screen.
    struct LoadingSession;
    void ShowOpenAd(const AdNetwork& adNetwork, const std::string& openName);
    void OnLoadingProgress(std::shared_ptr<LoadingSession> session, float progress);
    void OnOpenAdCompleted(const std::shared_ptr<LoadingSession>& session);
    void FinishLoadingSession(const std::shared_ptr<LoadingSession>& session);
    std::string OpenAdLabel() const;

    // Listener handlers (reporting thread) and their main-thread work.
    void SubscribeListeners();
    void OnAdLoaded(const AdEventArgs& args);
    void OnAdOpen(const AdEventArgs& args);
    void OnAdClosed(const AdEventArgs& args);
    void OnAdLoadFailed(const AdEventArgs& args);
    void DeliverReward(RewardResultType result);

    // Counters and reporting.
    void LoadAdStatistics();
    void SaveAdStatistics();
    bool FilterLog(const std::string& category) const;
    AbstractAnalytic& GetAnalyticSink();
    void FirstRunTime();
    void InstallHelperHooks();  // the calls of the refresh worker into this helper

    std::shared_ptr<LoadingSession> mLoadingSession;   // the screen that is up, if any
    std::map<std::string, bool> mUploadFirstLoadMaps;  // guarded by mFirstLoadMutex
    std::unique_ptr<std::mutex> mFirstLoadMutex;
    // Alive while this helper is: work queued on the dispatcher checks it before touching us.
    std::shared_ptr<AdAppHelper*> mSelfToken;
};

}  // namespace VelomarkAds
