// Start-up, local configuration, load requests and the bus handler of AdAppHelper.

#include <atomic>
#include <exception>
#include <filesystem>
#include <mutex>

#include "adsdk/api/AdSdkConst.h"
#include "adsdk/api/AdStateListener.h"
#include "adsdk/api/LogUtil.h"
#include "adsdk/api/MobileUtils.h"
#include "adsdk/api/PrefsUtil.h"
#include "adsdk/api/RewardListener.h"
#include "adsdk/config/AdConfigSerializer.h"
#include "adsdk/config/AdHelperHooks.h"
#include "adsdk/core/AdAppHelper.h"
#include "adsdk/utils/FileUtility.h"
#include "adsdk/utils/NativeUtil.h"
#include "adsdk/utils/TimeUtil.h"
#include "engine/core/Debug.h"
#include "engine/services/Application.h"
#include "eventbus/GameEventBus.h"
#include "platform/crash/CrashReporting.h"

namespace VelomarkAds {

namespace {

// The markers are plain yes-or-no switches: a file with this name either exists in external
// storage or does not.
constexpr const char* kMarkerTestMode = "adsplugin_test_mode";
constexpr const char* kMarkerTestIds = "adsplugin_test_ids";
constexpr const char* kMarkerEnableAd = "adsplugin_enable_ad";

// The live helper for LogUtil's test-mode question, which may come from the SDK's thread.
std::atomic<AdAppHelper*> gLiveHelper{nullptr};

// Relative to the persistent folder (working copy) and to the packaged assets (shipped copy).
std::string ConfigRelativePath() { return std::string(AdSdkConst::PathFolderData) + "/" + AdSdkConst::ConfigFileName; }

std::string& TermUrl() {
    // Local statics are built at first use, so SetTermPrivacyUrl can be called from another static
    // initialiser.
    static std::string url;
    return url;
}
std::string& PrivacyUrl() {
    static std::string url;
    return url;
}

// A marker lookup; a failing bridge is reported and throws on to the caller.
bool MarkerExists(const char* name) { return NativeUtil::IsExternalStorageFileExists(name); }

void ReportHandled(const std::exception& e, const char* where) { CrashReporting::RecordException(e, where); }

// Parses a configuration text; empty text gives none, and so does a damaged one (with a
// warning naming the problem), so a bad file never replaces a good configuration.
std::optional<AdConfig> ParseConfig(const std::string& text, const std::string& source) {
    // No text is an ordinary case and stays silent; only text that fails to parse earns a warning,
    // which names the first problem.
    if (text.empty()) return std::nullopt;
    StoredFormResult result = AdConfigSerializer::Read(text);
    if (!result.ok()) {
        std::string why = result.problems.empty()
                              ? "unreadable"
                              : result.problems.front().key + ": " + result.problems.front().message;
        Debug::LogWarning("AdAppHelper: ignoring the ad configuration in {} ({})", source, why);
        return std::nullopt;
    }
    return std::move(result.config);
}

void ForceFormatsOn(AdConfig& config) {
    // Generic because the five blocks may differ in type; a missing one is created first. Only
    // these format blocks change, so counts, log switches and delays stay as configured.
    auto force = [](auto& ctrl) {
        if (!ctrl) ctrl.emplace();
        ctrl->exe = 1;
        ctrl->admob = 100;
    };
    force(config.mNgsCtrl);
    force(config.mVideoCtrl);
    force(config.mBannerCtrl);
    force(config.mOpenAdsCtrl);
    force(config.mRewardFullCtrl);
}

}  // namespace

AdAppHelperServices& AdAppHelperServices::Current() {
    // Built from Production() at the first call and handed out by reference. Init, InitAdObject
    // and OnInitCompleted read the fields when they run, so a replaced service has to be in place
    // before then; empty entries are skipped.
    static AdAppHelperServices services = Production();
    return services;
}

AdAppHelper::AdAppHelper()
    : mAutoLoadAdEventBean(std::make_shared<EventBean>(AdSdkConst::EventCodeAutoLoadAd)),
      mAutoRefreshAdEventBean(std::make_shared<EventBean>(AdSdkConst::EventCodeAutoRefresh)),
      mReInitAdmobSdkEventBean(std::make_shared<EventBean>(AdSdkConst::EventCodeReInitAdmobSdk)),
      mFirstLoadMutex(std::make_unique<std::mutex>()),
      mSelfToken(std::make_shared<AdAppHelper*>(this)) {
    // The newest helper takes over the pointer. The lambda below captures nothing and asks this
    // atomic each time, so it stays valid after the helper is destroyed and then answers false.
    gLiveHelper.store(this);
    LogUtil::SetTestModeSource([] {
        AdAppHelper* helper = gLiveHelper.load();
        return helper != nullptr && helper->mInTestMode;
    });
    LogUtil::mUseErrorLog = mUseErrorLog;
}

AdAppHelper::~AdAppHelper() {
    // A local copy is needed because compare_exchange_strong writes the actual value into it on a
    // mismatch. If a newer helper already holds gLiveHelper, its entry stays.
    AdAppHelper* self = this;
    gLiveHelper.compare_exchange_strong(self, nullptr);
    // Nothing else unregisters: the bus forgets subscribers of a destroyed helper here.
    EventBus::getInstance().unregisterEverything(*this);
    // Init installs the hooks, so a helper that never ran it leaves those of another helper alone.
    if (mIsInited) AdHelperHooks::Current() = AdHelperHooks{};
}

// ---- static settings ----------------------------------------------------------------------

void AdAppHelper::AddTestDevice(const AdNetwork& adNetwork, const std::string& deviceId) {
    // Ids pile up under the exact mValue and GetTestDeviceIds looks up the same key: an id added
    // under a combined value is not returned for one of its parts.
    mTestDevice[adNetwork.mValue].push_back(deviceId);
}

void AdAppHelper::SetBannerConfig(const SandboxAds::AdSize& size, SandboxAds::AdPosition position) {
    mAdSize = size;
    mAdPosition = position;
}

void AdAppHelper::SetOpenAdIsLandScape(bool isLandScape) { mOpenAdIsLandScape = isLandScape; }

void AdAppHelper::UseErrorLog(bool errorLog) {
    mUseErrorLog = errorLog;
    // LogUtil has its own copy, so both must change together; the constructor copies the value
    // once more.
    LogUtil::mUseErrorLog = errorLog;
}

void AdAppHelper::SetTermPrivacyUrl(const std::string& termUrl, const std::string& privacyUrl) {
    TermUrl() = termUrl;
    PrivacyUrl() = privacyUrl;
}

const std::string& AdAppHelper::TermServiceUrl() { return TermUrl(); }
const std::string& AdAppHelper::PrivacyPolicyUrl() { return PrivacyUrl(); }

std::vector<std::string> AdAppHelper::GetTestDeviceIds(AdNetwork network) {
    auto it = mTestDevice.find(network.mValue);
    return it == mTestDevice.end() ? std::vector<std::string>{} : it->second;
}

// ---- start-up -------------------------------------------------------------------------------

void AdAppHelper::Init() {
    if (mIsInited) return;
    // Set before the asynchronous part, so a second call during start-up does nothing. It says
    // only that Init has begun: the configuration and the ad objects come later, so other methods
    // still have to test mAdMobAd.
    mIsInited = true;

    mAdConfig = AdConfig();
    mAdStatisticsBean = std::make_unique<AdStatisticsBean>();
    {
        std::lock_guard lock(*mFirstLoadMutex);
        mUploadFirstLoadMaps.clear();
    }

    mAdStateListener = std::make_shared<AdStateListener>();
    mRewardListener = std::make_shared<RewardListener>();
    SubscribeListeners();

    FirstRunTime();
    InstallHelperHooks();

    if (auto& init = AdAppHelperServices::Current().initRemoteConfig) init();

    InitTestMode();
    // The rest of start-up hangs on this chain: the shipped file is compared with the working
    // copy, ReadConfig loads the winner, and OnInitCompleted creates the ad objects and starts the
    // repeating events.
    InitAdConfig([this] { OnInitCompleted(); });
}

void AdAppHelper::InitTestMode() {
    try {
        mInTestMode = MarkerExists(kMarkerTestMode);
    } catch (const std::exception& e) {
        ReportHandled(e, "AdAppHelper.InitTestMode");
        mInTestMode = false;
    }
}

void AdAppHelper::InitAdConfig(std::function<void()> action) {
    WriteConfigToFile([this, action = std::move(action)] {
        DelayDo([this, action] {
            ReadConfig();
            if (action) action();
        });
    });
}

void AdAppHelper::WriteConfigToFile(std::function<void()> resultAction) {
    const std::string assetPath = MobileUtils::GetStreamingAssetsPath() + "/" + ConfigRelativePath();
    LoadAdConfigFromAssetFilePath(
        assetPath, [this, resultAction = std::move(resultAction)](std::optional<AdConfig> shipped) {
            // No usable shipped file leaves the working copy untouched, whatever its state.
            if (shipped) {
                std::optional<AdConfig> working = LoadAdConfigFromFilePath(ConfigRelativePath());
                // Only a higher version wins: shipped 4 replaces working 3, while shipped 4
                // against working 4 or 5 keeps the working file. A working copy that cannot be
                // read or parsed is replaced too.
                if (!working || working->mVersion < shipped->mVersion) {
                    // Replaced atomically (temporary file, rename): a failed write leaves the old copy.
                    const auto target = std::filesystem::path(Application::persistentDataPath()) / ConfigRelativePath();
                    std::string error;
                    if (!AdConfigSerializer::WriteFile(target, *shipped, &error)) {
                        Debug::LogWarning("AdAppHelper: could not write the working ad configuration {}: {}",
                                          target.string(), error);
                    }
                }
            }
            // Called whether or not a file was written, since start-up would otherwise stop here.
            if (resultAction) resultAction();
        });
}

void AdAppHelper::LoadAdConfigFromAssetFilePath(const std::string& assetPath,
                                                std::function<void(std::optional<AdConfig>)> action) {
    StartCoroutine(
        MobileUtils::AsyncGetTxtFromFile(assetPath, [assetPath, action = std::move(action)](std::string text) {
            // An empty or damaged asset arrives as nullopt, not as silence, so the waiting step
            // goes on.
            if (action) action(ParseConfig(text, assetPath));
        }));
}

std::optional<AdConfig> AdAppHelper::LoadAdConfigFromFilePath(const std::string& path) {
    std::string text;
    try {
        text = FileUtility::ReadText(path);
    } catch (const std::exception& e) {
        Debug::LogWarning("AdAppHelper: could not read the working ad configuration {}: {}", path, e.what());
        return std::nullopt;
    }
    return ParseConfig(text, path);
}

void AdAppHelper::ReadConfig() {
    bool testMode = false;
    bool testIds = false;
    bool enableAd = false;
    // A failing lookup counts that marker and the ones after it as absent.
    try {
        testMode = MarkerExists(kMarkerTestMode);
        testIds = MarkerExists(kMarkerTestIds);
        enableAd = MarkerExists(kMarkerEnableAd);
    } catch (const std::exception& e) {
        ReportHandled(e, "AdAppHelper.ReadConfig");
    }
    // Taken anew at each read, unlike mInTestMode, which this method only switches on: removing
    // the marker and reloading leaves test mode running.
    mUseTestId = testIds;

    std::optional<AdConfig> working = LoadAdConfigFromFilePath(ConfigRelativePath());
    // Without a usable working copy the helper runs on a default AdConfig; the values of the
    // previous one are not kept.
    mAdConfig = working ? std::move(*working) : AdConfig();

    mAdConfig.ParseIds();
    try {
        // A bad recommended-app list is only logged; the ids parsed above and the steps below
        // still take effect.
        mAdConfig.ParseRecommendJson(*this);
    } catch (const std::exception& e) {
        Debug::LogWarning("AdAppHelper: recommended apps not read: {}", e.what());
    }

    if (testMode || (mAdConfig.mLogCtrl && mAdConfig.mLogCtrl->testMode == 1)) mInTestMode = true;
    // Changes the copy in memory only, and has to come after the assignment of mAdConfig, which
    // would wipe it.
    if (enableAd) ForceFormatsOn(mAdConfig);

    // Runs after the new configuration is in place because it writes the stored day and show count
    // into it.
    UpdateAdCountCtrl();
    LogUtil::DebugLog("配置信息读取完毕...", gameObject()->name());
}

void AdAppHelper::OnInitCompleted() {
    LoadAdStatistics();
    // The objects come before the bus registration, so the first event finds them.
    InitAdObject();
    GameEventBus::Register(*this);
    if (auto& start = AdAppHelperServices::Current().startConfigWorker) start();
    // These three events keep themselves going: ReceiveEvent posts each one again after handling
    // it. The numbers are the first delays in seconds; afterwards auto-load and refresh come every
    // second, the SDK check every five.
    PostBusEvent(mAutoRefreshAdEventBean, 5);
    PostBusEvent(mAutoLoadAdEventBean, 1);
    PostBusEvent(mReInitAdmobSdkEventBean, 5);
    LogEvent(AdSdkConst::GameOpen, "", "");
}

void AdAppHelper::InitAdObject() {
    if (!mBannerContainer) mBannerContainer = std::make_unique<BannerContainer>();
    // Runs at start-up and again for every EventCodeInitAd. The port is created once; later passes
    // hand it the new configuration and ids, so the network object outlives a reload.
    if (!mAdMobAd) {
        if (auto& create = AdAppHelperServices::Current().createAdNetwork) mAdMobAd = create();
        if (mAdMobAd) {
            mAdMobAd->SetAppHelper(this);
            mAdMobAd->SetAllPlacementEnable(mAdConfig);
        }
    } else {
        mAdMobAd->SetAllPlacementEnable(mAdConfig);
        mAdMobAd->ResetId(mAdConfig);
    }
    if (mAdMobAd) mAdMobAd->SetListeners(mAdStateListener, mRewardListener);
    if (!mRecommendAd) {
        if (auto& create = AdAppHelperServices::Current().createRecommend) mRecommendAd = create();
        if (mRecommendAd) mRecommendAd->SetAdStateListener(mAdStateListener);
    }
}

void AdAppHelper::ReloadConfig() {
    try {
        ReadConfig();
        if (mIsInited) {
            if (GameEventBus* bus = GameEventBus::Instance()) {
                // Goes over the bus, so InitAdObject runs when ReceiveEvent gets the event. Before
                // Init there are no ad objects to renew and only the settings are read.
                bus->PostEvent(std::make_shared<EventBean>(AdSdkConst::EventCodeInitAd));
            }
        }
    } catch (...) {
        // A reload never disturbs the running helper; the previous ad objects stay.
    }
}

bool AdAppHelper::IsAdSilent() const {
    // Agreement to the terms ends the silence at once. Otherwise adSilent 30 with a first entry 10
    // seconds ago means 10000 < 30000, still silent; no mAdCtrl counts as 0 seconds.
    if (PrefsUtil::AgreeTermsAndPrivacy()) return false;
    const int silentSeconds = mAdConfig.mAdCtrl ? mAdConfig.mAdCtrl->adSilent : 0;
    return TimeUtil::GetCurrentTimeInMills() - mFirstEnterTime < static_cast<std::int64_t>(silentSeconds) * 1000;
}

// A span of elapsed time: a device clock set back before start-up does not hold loads back.
bool AdAppHelper::LoadDelayPassed() const {
    // Widened before the multiplication, as 3000000 seconds would overflow a 32-bit int in
    // milliseconds. No mAdCtrl means no delay.
    const std::int64_t delayMillis = static_cast<std::int64_t>(mAdConfig.mAdCtrl ? mAdConfig.mAdCtrl->adLoadDelay : 0) *
                                     1000;
    return TimeUtil::GetMonotonicTimeInMills() - mEnterTime >= delayMillis;
}

void AdAppHelper::PostBusEvent(const std::shared_ptr<EventBean>& bean, int delaySeconds) {
    GameEventBus* bus = GameEventBus::Instance();
    if (bus == nullptr) return;  // the app is quitting
    bus->PostEventDelay(bean, delaySeconds);
}

// ---- load requests --------------------------------------------------------------------------

void AdAppHelper::PostLoadRequest(int eventCode, std::optional<AdNetwork> adNetwork) {
    // The silence is tested here and again in RunLoadStep, because the request is carried out
    // later through the bus.
    if (IsAdSilent()) return;
    const AdNetwork network = adNetwork.value_or(AdNetwork::All);
    // The lambda holds plain values and looks the bus up when it runs, so it does not depend on
    // the helper still being there.
    DelayDo([eventCode, network] {
        if (GameEventBus* bus = GameEventBus::Instance())
            bus->PostEvent(std::make_shared<EventBean>(eventCode, network));
    });
}

void AdAppHelper::LoadNewBanner(std::optional<AdNetwork> adNetwork) {
    // The public load methods only post an event; ReceiveEvent passes it to the matching Internal
    // method, where loading starts.
    PostLoadRequest(AdSdkConst::EventCodeLoadBanner, adNetwork);
}
void AdAppHelper::LoadNewFullAd(std::optional<AdNetwork> adNetwork) {
    PostLoadRequest(AdSdkConst::EventCodeLoadFullAd, adNetwork);
}
void AdAppHelper::LoadNewRewardVideoAd(std::optional<AdNetwork> adNetwork) {
    PostLoadRequest(AdSdkConst::EventCodeLoadVideoAd, adNetwork);
}
void AdAppHelper::LoadNewOpenAd(std::optional<AdNetwork> adNetwork) {
    PostLoadRequest(AdSdkConst::EventCodeLoadOpenAd, adNetwork);
}
void AdAppHelper::LoadNewRewardFullAd(std::optional<AdNetwork> adNetwork) {
    PostLoadRequest(AdSdkConst::EventCodeLoadRewardFull, adNetwork);
}

void AdAppHelper::LoadNewRecommendCustom() {
    if (!mIsInited || IsAdSilent()) return;
    DelayDo([] {
        if (GameEventBus* bus = GameEventBus::Instance()) {
            bus->PostEvent(std::make_shared<EventBean>(AdSdkConst::EventCodeLoadRecommendCustomAd));
        }
    });
}

// The shared part of the internal steps: false (and re-posted 1 s later) while the configured
// start-up delay has not passed.
void AdAppHelper::RunLoadStep(int eventCode, std::optional<AdNetwork> adNetwork) {
    if (!mIsInited || IsAdSilent()) return;
    if (!LoadDelayPassed()) {
        // With a delay of 5 seconds, an event that arrives after 2 is posted again each second
        // until 5 have passed, with its network kept.
        PostBusEvent(std::make_shared<EventBean>(eventCode, adNetwork), 1);
        return;
    }
    switch (eventCode) {
        case AdSdkConst::EventCodeLoadBanner:
            if (mAdMobAd) mAdMobAd->LoadNewBanner();
            break;
        case AdSdkConst::EventCodeLoadFullAd:
            if (mAdMobAd) mAdMobAd->LoadNewFullAd();
            // The recommended interstitial loads alongside, as ShowFullAd falls back on it when
            // the network has none.
            if (mRecommendAd) mRecommendAd->LoadNewFullAd();
            break;
        case AdSdkConst::EventCodeLoadVideoAd:
            if (mAdMobAd) mAdMobAd->LoadNewRewardVideo();
            break;
        case AdSdkConst::EventCodeLoadOpenAd:
            if (mAdMobAd) mAdMobAd->LoadNewOpen();
            break;
        case AdSdkConst::EventCodeLoadRewardFull:
            if (mAdMobAd) mAdMobAd->LoadNewRewardFull();
            break;
        case AdSdkConst::EventCodeLoadRecommendCustomAd:
            if (mRecommendAd) mRecommendAd->LoadNewCustom();
            break;
        default: break;
    }
}

void AdAppHelper::LoadNewBannerInternal(std::optional<AdNetwork> adNetwork) {
    RunLoadStep(AdSdkConst::EventCodeLoadBanner, adNetwork);
}
void AdAppHelper::LoadNewFullAdInternal(std::optional<AdNetwork> adNetwork) {
    RunLoadStep(AdSdkConst::EventCodeLoadFullAd, adNetwork);
}
void AdAppHelper::LoadNewRewardVideoAdInternal(std::optional<AdNetwork> adNetwork) {
    RunLoadStep(AdSdkConst::EventCodeLoadVideoAd, adNetwork);
}
void AdAppHelper::LoadNewOpenAdInternal(std::optional<AdNetwork> adNetwork) {
    RunLoadStep(AdSdkConst::EventCodeLoadOpenAd, adNetwork);
}
void AdAppHelper::LoadNewRewardFullAdInternal(std::optional<AdNetwork> adNetwork) {
    RunLoadStep(AdSdkConst::EventCodeLoadRewardFull, adNetwork);
}
void AdAppHelper::LoadNewRecommendCustomInternal() {
    RunLoadStep(AdSdkConst::EventCodeLoadRecommendCustomAd, std::nullopt);
}

// ---- bus handler ----------------------------------------------------------------------------

void AdAppHelper::ReceiveEvent(const EventBean& eventBean) {
    switch (eventBean.mEventCode) {
        case AdSdkConst::EventCodeInitAd: try { InitAdObject();
            } catch (...) {
                // The adapter keeps its previous lists.
            }
            break;
        case AdSdkConst::EventCodeLoadBanner: LoadNewBannerInternal(eventBean.mObj); break;
        case AdSdkConst::EventCodeLoadFullAd: LoadNewFullAdInternal(eventBean.mObj); break;
        case AdSdkConst::EventCodeLoadVideoAd: LoadNewRewardVideoAdInternal(eventBean.mObj); break;
        case AdSdkConst::EventCodeLoadOpenAd: LoadNewOpenAdInternal(eventBean.mObj); break;
        case AdSdkConst::EventCodeLoadRewardFull: LoadNewRewardFullAdInternal(eventBean.mObj); break;
        case AdSdkConst::EventCodeLoadRecommendCustomAd: LoadNewRecommendCustomInternal(); break;
        case AdSdkConst::EventCodeAutoLoadAd:
            // Each pass requests all six formats, whether or not one is already loaded; this loop
            // does not check readiness.
            LoadNewOpenAd();
            LoadNewBanner();
            LoadNewFullAd();
            LoadNewRewardVideoAd();
            LoadNewRecommendCustom();
            LoadNewRewardFullAd();
            // The shared bean is posted again as the last step; without this line automatic
            // loading would stop after one pass.
            PostBusEvent(mAutoLoadAdEventBean, 1);
            break;
        case AdSdkConst::EventCodeAutoRefresh:
            AutoRefreshBanner();
            PostBusEvent(mAutoRefreshAdEventBean, 1);
            break;
        case AdSdkConst::EventCodeReInitAdmobSdk:
            // Readiness can be lost after it was reported (a late NotReady): the check runs for
            // the whole session and asks the SDK again whenever it is not ready.
            if (mAdMobAd && !mAdMobAd->SdkInitSuccess()) mAdMobAd->InitSdk();
            // Posted even when the SDK is ready, which is what keeps the check running.
            PostBusEvent(mReInitAdmobSdkEventBean, 5);
            break;
        default: break;
    }
}

}  // namespace VelomarkAds
