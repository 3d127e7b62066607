/*
 * Loads, tracks and shows five ad formats through the mobile ads SDK. StartUp builds a list of
 * unit records per format and starts the SDK; nothing loads until the initialisation report sets
 * mSdkInitSuccess. A loader without arguments picks the due unit with DueIndex, and its overload
 * sends the request and subscribes the ad's events. The SDK's answers travel in a request closure
 * through ToMainThread to the handlers, which update the record and the format's AdLoadState,
 * inform the listeners and queue the next load. A show call marks the record busy until its ad
 * closes.
 */
#include "adsdk/admob/AdMobAd.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <exception>
#include <stdexcept>
#include <utility>

#include "adsdk/config/AdConfig.h"
#include "adsdk/utils/NativeUtil.h"
#include "adsdk/utils/TimeUtil.h"
#include "engine/core/Ref.h"
#include "platform/ads/AdRequest.h"
#include "platform/ads/AppOpenAd.h"
#include "platform/ads/BannerView.h"
#include "platform/ads/InitializationStatus.h"
#include "platform/ads/InterstitialAd.h"
#include "platform/ads/MobileAds.h"
#include "platform/ads/MobileAdsEventExecutor.h"
#include "platform/ads/PartnerAdSettings.h"
#include "platform/ads/RequestConfiguration.h"
#include "platform/ads/RewardedAd.h"
#include "platform/ads/RewardedInterstitialAd.h"
#include "platform/crash/CrashReporting.h"

namespace VelomarkAds {

namespace {

namespace Sdk = SandboxAds;

// Categories handed to Report. They are shared constants so that the five formats report the same
// kind of event under the same name; the categories that belong to one format are passed as
// literals by its opening and click handlers.
constexpr const char* kNetworkState = "ADSDK_广告网络状态";
constexpr const char* kInitState = "ADSDK_广告初始化状态";
constexpr const char* kSlotRequest = "ADSDK_广告位_请求";
constexpr const char* kSlotLoaded = "ADSDK_广告位_加载成功";
constexpr const char* kSlotShown = "ADSDK_广告位_显示";
constexpr const char* kSlot = "ADSDK_广告位";
constexpr const char* kSlotClick = "ADSDK_广告位_点击";
constexpr const char* kCustomError = "ADSDK_广告自定义错误";
constexpr const char* kAdValue = "ADSDK_广告价值";

// The one clock of this code. Request stamps, time-outs, the cycle pause and the minimum interval
// are differences of this value, so a stamp taken from another clock must not be mixed in.
std::int64_t Now() { return TimeUtil::GetCurrentTimeInMills(); }

// Configuration seconds to milliseconds in 32-bit arithmetic that wraps like the stored form's
// integers do (no undefined overflow for absurd values).
std::int32_t Millis32(std::int32_t seconds) {
    // Multiplying as unsigned makes the overflow defined. 30 gives 30000, while 3000000 seconds
    // would be 3000000000 ms, which doesn't fit and becomes -1294967296. A negative limit means
    // that the elapsed-time tests in DueIndex no longer hold a request back.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(seconds) * 1000u);
}

// Must be called from inside a catch block. The bare rethrow recovers the current exception, so
// one helper can serve the catch (...) of the handlers; with no exception active it would end the
// program through std::terminate.
void RecordHandled(const char* where) {
    try {
        throw;
    } catch (const std::exception& e) {
        CrashReporting::RecordException(e, where);
    } catch (...) {
        // An exception that doesn't derive from std::exception carries no readable text, so a
        // placeholder is recorded along with the place.
        CrashReporting::RecordException(HandledException{"unknown", "non-standard exception", where});
    }
}

template <class Record>
bool InList(const std::vector<std::shared_ptr<Record>>& list, const Record* record) {
    // Compares addresses, not ids: after a rebuild the list may hold a new record with the same
    // id, and that one must not be taken for the old record.
    return std::any_of(list.begin(), list.end(), [record](const auto& r) { return r.get() == record; });
}

// Same control block: `weak` still names the object `current` holds.
template <class T>
bool SameObject(const std::weak_ptr<T>& weak, const std::shared_ptr<T>& current) {
    // Neither side ordered before the other means that both share one control block. This needs no
    // lock(), and it can't be fooled by a new object at a recycled address, because `weak` keeps
    // the old control block alive. A null `current` matches nothing, not even an empty `weak`.
    return current && !weak.owner_before(current) && !current.owner_before(weak);
}

// Releases an ad object of a dropped record without destroying it: its handlers hold the
// request closure, which holds the record, which holds the ad; clearing them breaks the cycle.
void ReleaseHandlers(Sdk::StandardFullScreenAd& ad) {
    // Serves the ad classes derived from StandardFullScreenAd. An event that a loader starts to
    // subscribe has to be cleared here as well, or its closure goes on holding the record and the
    // cycle stays closed.
    ad.OnAdLoaded.Clear();
    ad.OnAdFailedToLoad.Clear();
    ad.OnAdOpening.Clear();
    ad.OnAdDidRecordImpression.Clear();
    ad.OnPaidEvent.Clear();
    ad.OnAdLeavingApplication.Clear();
    ad.OnAdFailedToShow.Clear();
    ad.OnAdClosed.Clear();
}
void ReleaseHandlers(Sdk::RewardedAd& ad) {
    // The cast selects the base overload; without it the call would resolve to this same function
    // and recurse without end.
    ReleaseHandlers(static_cast<Sdk::StandardFullScreenAd&>(ad));
    ad.OnUserEarnedReward.Clear();
}
void ReleaseHandlers(Sdk::RewardedInterstitialAd& ad) {
    // This class has event names of its own, so it gets its own list and doesn't go through the
    // StandardFullScreenAd overload.
    ad.OnAdDidPresentFullScreenContent.Clear();
    ad.OnAdDidRecordImpression.Clear();
    ad.OnPaidEvent.Clear();
    ad.OnAdClicked.Clear();
    ad.OnAdFailedToPresentFullScreenContent.Clear();
    ad.OnAdDidDismissFullScreenContent.Clear();
}
void ReleaseHandlers(Sdk::BannerView& ad) {
    // Clearing the load events also ends the answers of a view that keeps refreshing itself, so a
    // released banner no longer reaches OnBannerLoaded.
    ad.OnAdLoaded.Clear();
    ad.OnAdFailedToLoad.Clear();
    ad.OnAdDidRecordImpression.Clear();
    ad.OnPaidEvent.Clear();
    ad.OnAdOpening.Clear();
    ad.OnAdLeavingApplication.Clear();
    ad.OnAdClosed.Clear();
}
template <class Ad>
void Release(const std::shared_ptr<Ad>& ad) {
    // A record that was not requested yet has no ad object, hence the null test. The ad itself
    // stays alive for as long as the record or another owner holds it.
    if (ad) ReleaseHandlers(*ad);
}

// Texts that differ between the formats' waterfalls.
struct WaterfallTexts {
    const char* cycleRestart;
    const char* timeout;
    bool retryStopsAfterExceeding;  // rewarded video and banner run one cycle more
};

constexpr WaterfallTexts kFullTexts{"AdMob全屏一轮结束，重新请求", "AdMob全屏请求超时，请求下一个", false};
constexpr WaterfallTexts kVideoTexts{"AdMob视频一轮结束，重新请求", "AdMob视频请求超时，请求下一个", true};
constexpr WaterfallTexts kBannerTexts{"AdMobBanner一轮结束，重新请求", "AdMobBanner请求超时，请求下一个", true};
constexpr WaterfallTexts kOpenTexts{"AdMob开屏一轮结束，重新请求", "AdMob开屏请求超时，请求下一个", false};
constexpr WaterfallTexts kRewardFullTexts{"AdMob激励全屏一轮结束，重新请求", "AdMob激励全屏请求超时，请求下一个", false};

// The loader's decision: the list index of the unit to request now, or -1 when no load is due.
// May move the state's index (cycle restart, time-out) as the waterfall prescribes; `log` gets
// the cycle-restart and time-out texts. `scanNow` receives the time of the scan.
template <class Record, class Ctrl, class Log>
int DueIndex(AdLoadState& state, const std::vector<std::shared_ptr<Record>>& list, const Ctrl& ctrl,
             const std::map<std::string, std::int64_t>& timeMap, const WaterfallTexts& texts, Log&& log,
             std::int64_t& scanNow) {
    const int count = static_cast<int>(list.size());
    // The index reaches the list length when the last unit fails, and it can also lie beyond the
    // end after a rebuild to a shorter list. Both are treated as the end of a cycle.
    if (state.mCurrentRequestIndex >= count) {
        // The pause is counted from the request of the last unit, not from its failure. With
        // adLoopIntervalTime 30 and the last unit requested at 100000 ms, calls return -1 until
        // 130000 ms; the scan then restarts at the first unit.
        if (Now() - state.mLastLoopTime < Millis32(ctrl.adLoopIntervalTime)) return -1;
        log(texts.cycleRestart);
        state.mCurrentRequestIndex = 0;
    }
    const std::int32_t timeout = Millis32(ctrl.adRequestTimeOut);
    // One request per format at a time: while it is in flight and within its time-out nothing else
    // is sent. On time-out the index moves on with wrap-around, in a list of 3 from 2 to 0. The
    // old request isn't cancelled, and its late answer still counts while its ad object is the
    // record's current one.
    if (state.mRequesting) {
        if (Now() - state.mLastRequestTime < timeout) return -1;
        log(texts.timeout);
        // The modulo needs a list with at least one entry; the loaders make sure of that through
        // Ready's listEmpty argument.
        state.mCurrentRequestIndex = (state.mCurrentRequestIndex + 1) % count;
    }
    // Enough ads are waiting. With adMaxCacheCount 1, one loaded ad stops further loads until a
    // close, or for banners a take-over, lowers the count.
    if (state.mCurrentCachedCount >= ctrl.adMaxCacheCount) return -1;
    // mRetryCount counts the cycles that ended in failure. With adRetryCount 3, a format that
    // stops on reaching the limit sends nothing after the third failed cycle, and one that stops
    // on exceeding it is blocked after the fourth.
    if (texts.retryStopsAfterExceeding ? state.mRetryCount > ctrl.adRetryCount
                                       : state.mRetryCount >= ctrl.adRetryCount)
        return -1;
    // One reading serves the whole scan, so the records are measured against the same moment. The
    // caller passes it on to AfterRequest; it is set just when the scan is reached, so it means
    // nothing to a caller that got -1 from an earlier test.
    const std::int64_t now = Now();
    scanNow = now;
    const float minInterval = static_cast<float>(Millis32(ctrl.adRequestMinInterval));
    // The scan runs from the index to the end and doesn't wrap. Units before the index are passed
    // over until a success, a close, a time-out or a new cycle moves the index back. max() keeps a
    // negative index from becoming a huge unsigned subscript.
    for (int i = std::max(state.mCurrentRequestIndex, 0); i < count; ++i) {
        const Record& record = *list[static_cast<std::size_t>(i)];
        if (record.mLoaded) continue;
        // A new load would replace the ad on screen; it would leave without its close.
        if constexpr (requires { record.mShowing; }) {
            // The requires test lets the template also compile for a record type that has no
            // mShowing member; for such a type this check simply drops out.
            if (record.mShowing) continue;
        }
        // A record whose request has outlived the time-out may be requested again. That gives it a
        // new ad object, and from then on the answer to the old request is ignored.
        if (record.mRequesting && now - record.mLastRequestTime < timeout) continue;
        // An empty id can't be requested. The record keeps its place in the list, so the indexes
        // of the others still match the configuration.
        if (record.mId.empty()) continue;
        if (auto it = timeMap.find(record.mId); it != timeMap.end()) {
            // The minimum interval is kept per id and not per record, so an id listed twice, or
            // carried into a new record by a rebuild, is still held back. With
            // adRequestMinInterval 10, an id requested 4000 ms ago is skipped, since 4000 is below
            // 10000. The difference is negative for a past stamp, hence fabs.
            if (std::fabs(static_cast<float>(it->second - now)) < minInterval) continue;
        }
        return i;
    }
    // Nothing is due now. The caller sends nothing and leaves the index alone, and a later call
    // scans again.
    return -1;
}

// After a request: the index follows the unit; requesting the last unit starts the cycle pause.
void AfterRequest(AdLoadState& state, int index, int count, std::int64_t now) {
    // The index stays on the requested unit instead of moving past it, because the failure handler
    // adds the 1. In a list of 3, requesting unit 1 leaves the index at 1, and its failure makes
    // it 2.
    state.mCurrentRequestIndex = index;
    // Stamped on the request of the last unit, whatever its outcome. DueIndex looks at the stamp
    // once the index has run past the end.
    if (index >= count - 1) state.mLastLoopTime = now;
}

template <class Record>
std::vector<std::shared_ptr<Record>> BuildRecords(const std::optional<std::vector<std::string>>& ids,
                                                  AdMobHost& helper) {
    std::vector<std::shared_ptr<Record>> list;
    // No id list in the configuration gives an empty list, which Ready later turns into "do not
    // load".
    if (!ids) return list;
    int i = 0;
    for (const std::string& id : *ids) {
        auto record = std::make_shared<Record>();
        record->mPosition = 0;
        record->mId = id;
        // mIndex is the place of the id in the configuration. Together with id and position it
        // decides in Rebuild whether an old record can be carried over, so it has to be numbered
        // the same way there.
        record->mIndex = i++;
        if constexpr (std::is_same_v<Record, AdmobBannerClazzAd>) {
            // Size and position are starting values; LoadNewBanner reads them from the helper
            // again before it creates a view.
            record->mAdSize = helper.GetBannerAdSize();
            record->mAdPosition = helper.GetBannerAdPosition();
        }
        list.push_back(std::move(record));
        helper.SetFirstLoadAdStates(id);
    }
    return list;
}

}  // namespace

// ---- per-request closures --------------------------------------------------------------------
// Created on the main thread by the request; the SDK's handlers capture them and hand them back
// to the main thread. `answered`, `opened`, `closed` and `rewardReported` are touched on the main
// thread only and make each request answer once and each showing report once.
struct RequestBase {
    // A handle that yields null once the adapter is gone, so a closure still held by the SDK
    // doesn't reach into a destroyed object.
    Ref<AdMobAd> adapter;
    // The flags belong to the request and not to the record. A new request starts with fresh ones,
    // so late events of an earlier ad can't mark the new one as answered or closed.
    bool answered = false;
    bool opened = false;
    bool closed = false;
    // Shared by the reward and the cancel path: whichever comes first sets it, and the other then
    // stays silent.
    bool rewardReported = false;
};

struct AdMobAd::FullRequest : RequestBase {
    std::shared_ptr<AdmobFullClazzAd> record;
    // Weak, because the handlers of the ad own this request. It serves to compare identities: once
    // the record has been given another ad object, SameObject tells that this request is out of
    // date.
    std::weak_ptr<Sdk::InterstitialAd> ad;
};
struct AdMobAd::VideoRequest : RequestBase {
    std::shared_ptr<AdmobVideoClazzAd> record;
    std::weak_ptr<Sdk::RewardedAd> ad;
};
struct AdMobAd::BannerRequest : RequestBase {
    std::shared_ptr<AdmobBannerClazzAd> record;
    std::weak_ptr<Sdk::BannerView> ad;
};
struct AdMobAd::OpenRequest : RequestBase {
    std::shared_ptr<AdmobOpenClazzAd> record;
    std::weak_ptr<Sdk::AppOpenAd> ad;
};
struct AdMobAd::RewardFullRequest : RequestBase {
    std::shared_ptr<AdmobRewardFullClazzAd> record;
    // Stays empty while the load is running, as this format gets its ad object with the answer.
    // OnRewardFullLoadComplete fills it in.
    std::weak_ptr<Sdk::RewardedInterstitialAd> ad;
};

namespace {

// Hands `work` for `request` to the main thread; dropped when the adapter is gone by then.
// Callable from any thread: it only copies the shared closure.
template <class Request, class Work>
void ToMainThread(const std::shared_ptr<Request>& request, Work work) {
    // The queued lambda owns a share of the request, so the record lives at least until the work
    // has run, even if the lists have been rebuilt meanwhile.
    Sdk::MobileAdsEventExecutor::ExecuteInUpdate([request, work] {
        if (AdMobAd* adapter = request->adapter.get()) work(*adapter, *request);
    });
}

}  // namespace

AdMobAd::AdMobAd() = default;

// Only handlers are cleared here; the ads are not destroyed. The live lists don't cover records
// that a rebuild dropped while still in use, so those are released through mDroppedRecords at the
// end.
AdMobAd::~AdMobAd() {
    // Break the record -> ad -> handler -> closure -> record cycles of the live lists.
    for (auto& r : mFullIds) Release(r->mFullAd);
    for (auto& r : mVideoIds) Release(r->mRewardedAd);
    for (auto& r : mBannerIds) Release(r->mBannerView);
    for (auto& r : mOpenIds) Release(r->mOpenAd);
    for (auto& r : mRewardFullIds) Release(r->mRewardedFullAd);
    // Each entry watches its record weakly and does nothing if the record is already gone.
    for (auto& dropped : mDroppedRecords) dropped.release();
}

// ---- start-up --------------------------------------------------------------------------------

void AdMobAd::Start() {
    // Without a helper there is no configuration to read, so nothing happens here and Update tries
    // again on later frames.
    if (mAppHelper != nullptr) StartUp();
}

// mFullAdLoadState doubles as the "started" mark: StartUp creates it first, so from then on this
// is a cheap test per frame.
void AdMobAd::Update() {
    // The helper normally wires itself before the first frame; a late helper starts us here.
    if (!mFullAdLoadState && mAppHelper != nullptr) StartUp();
}

void AdMobAd::StartUp() {
    // The states come before the lists and the SDK start because the loaders return while their
    // state is null, and the handlers use it without a test.
    mFullAdLoadState = std::make_unique<AdLoadState>();
    mVideoAdLoadState = std::make_unique<AdLoadState>();
    mBannerLoadState = std::make_unique<AdLoadState>();
    mOpenAdLoadState = std::make_unique<AdLoadState>();
    mRewardFullLoadState = std::make_unique<AdLoadState>();
    mFullIdLastRequestTimeMap.clear();
    mVideoLastRequestTimeMap.clear();
    mBannerLastRequestTimeMap.clear();
    mOpenLastRequestTimeMap.clear();
    mRewardFullLastRequestTimeMap.clear();

    const AdConfig* config = mAppHelper->GetAdMobConfig();
    // Without a configuration the lists are left as they are and the SDK is started all the same;
    // ResetId can fill the lists once a configuration exists.
    if (config != nullptr) BuildLists(*config);
    // With the SDK already running, a repeated start renews just the states, maps and lists. The
    // steps below are for the first initialisation.
    if (mSdkInitSuccess) return;
    // The request configuration has to be in place before the SDK starts, so that test devices and
    // the child-directed setting apply from the first request.
    if (config != nullptr) SetAdAttributes(*config);
    // InitSdk refuses to run until this is set, so an early call to it can't overtake the
    // attributes above.
    mMonoInitSuccess = true;
    InitSdk();
}

void AdMobAd::BuildLists(const AdConfig& adConfig) {
    // Each list is replaced as a whole and nothing is carried over from an old one; ResetId is the
    // way to change ids without losing loaded ads.
    const bool test = mAppHelper->GetUseTestId();
    mBannerIds = BuildRecords<AdmobBannerClazzAd>(adConfig.GetAdmobBannerAdIds(test), *mAppHelper);
    mFullIds = BuildRecords<AdmobFullClazzAd>(adConfig.GetAdmobFullAdIds(test), *mAppHelper);
    mVideoIds = BuildRecords<AdmobVideoClazzAd>(adConfig.GetAdmobVideoAdIds(test), *mAppHelper);
    mOpenIds = BuildRecords<AdmobOpenClazzAd>(adConfig.GetAdmobOpenAdIds(test), *mAppHelper);
    mRewardFullIds = BuildRecords<AdmobRewardFullClazzAd>(adConfig.GetAdmobRewardFullAdIds(test), *mAppHelper);
}

void AdMobAd::InitSdk() {
    if (!mMonoInitSuccess || mSdkInitSuccess) return;
    const std::int64_t now = Now();
    // Keeps a second call from starting another initialisation while the first is under way. Once
    // the window has passed, a call may try again as long as mSdkInitSuccess is still false.
    if (std::llabs(now - mLastInitTime) < InitGuardMillis) return;
    // Stamped before Initialize, so a call made while the SDK is starting already falls into the
    // window.
    mLastInitTime = now;
    Sdk::MobileAds::SetIosAppPauseOnBackground(true);
    Report(kNetworkState, "初始化SDK", NetworkReachable() ? "可用" : "不可用");
    Ref<AdMobAd> self(this);
    // The callback captures a shared holder, so copying the callback copies the shared pointer and
    // leaves the Ref itself alone. The Ref is then read on the main thread, where a null means
    // that the adapter is gone.
    auto holder = std::make_shared<Ref<AdMobAd>>(self);
    Sdk::MobileAds::Initialize([holder](const Sdk::InitializationStatus& status) {
        // The report may come on the SDK thread; mSdkInitSuccess is read on the main thread.
        Sdk::MobileAdsEventExecutor::ExecuteInUpdate([holder, status] {
            if (AdMobAd* adapter = holder->get()) adapter->OnInitializationComplete(status);
        });
    });
}

// Walks the reported adapters, but just the entries whose class name contains one of the two
// marker texts decide about mSdkInitSuccess. The others are reported and have no say in whether
// ads may load. If several entries carry a marker, the last one visited wins.
void AdMobAd::OnInitializationComplete(const Sdk::InitializationStatus& status) {
    for (const auto& [className, adapterStatus] : status.GetAdapterStatusMap()) {
        // Takes the part after the last dot: "a.b.MobileAds" becomes "MobileAds". A name without a
        // dot, or one that ends in a dot, is used whole so that the label is not left without a
        // name.
        std::string shortName = className;
        if (auto dot = className.rfind('.'); dot != std::string::npos) {
            std::string last = className.substr(dot + 1);
            if (!last.empty()) shortName = last;
        }
        // With the latency 120 and the description "ok", the label for that name is
        // "MobileAds_120_ok".
        const std::string label =
            shortName + "_" + std::to_string(adapterStatus.latency) + "_" + adapterStatus.description;
        const bool marker = className.find("MobileAds") != std::string::npos ||
                            className.find("ExampleClass") != std::string::npos;
        if (adapterStatus.state == Sdk::AdapterState::NotReady) {
            DebugText("Adapter: " + className + " not ready.");
            // A not-ready marker also takes back an earlier success, which stops new loads because
            // Ready tests the flag.
            if (marker) mSdkInitSuccess = false;
            Report(kInitState, "NotReady", label);
        } else {
            DebugText("Adapter: " + className + " is initialized.");
            if (marker) mSdkInitSuccess = true;
            Report(kInitState, "Ready", label);
        }
    }
}

void AdMobAd::SetAdAttributes(const AdConfig& adConfig) {
    // Collects the settings that apply to requests of the SDK as a whole, then installs them in
    // one call. Facebook's test devices go through PartnerAdSettings, as they are not part of this
    // configuration.
    Sdk::RequestConfiguration::Builder builder;
    std::vector<std::string> admobDevices;
    std::vector<std::string> facebookDevices;
    if (mAppHelper != nullptr) {
        admobDevices = mAppHelper->GetTestDeviceIds(AdNetwork::Admob);
        facebookDevices = mAppHelper->GetTestDeviceIds(AdNetwork::Facebook);
    }
    // Without test devices the builder keeps its default instead of receiving an empty list.
    if (!admobDevices.empty()) builder.SetTestDeviceIds(admobDevices);
    // Needs the control block and the exact value 1. Otherwise neither the child-directed tag nor
    // the content rating is set, so the SDK's own defaults stay in force.
    if (adConfig.mAdCtrl && adConfig.mAdCtrl->adForChildrenEnable == 1) {
        builder.SetTagForChildDirectedTreatment(Sdk::TagForChildDirectedTreatment::True);
        builder.SetMaxAdContentRating(Sdk::MaxAdContentRating::G);
    }
    Sdk::MobileAds::SetRequestConfiguration(builder.Build());
    for (const std::string& id : facebookDevices) Sdk::PartnerAdSettings::AddTestDevice(id);
}

void AdMobAd::SetAllPlacementEnable(const AdConfig& adConfig) {
    // A missing control block, exe other than 1, or admob at 0 or below switches the format off:
    // exe 1 with admob 0 is off, exe 1 with admob 2 is on.
    auto on = [](const auto& ctrl) { return ctrl.has_value() && ctrl->exe == 1 && ctrl->admob > 0; };
    // These flags stop new loads through Ready. The loaded checks and show calls don't look at
    // them, so an ad that is already loaded can still be shown after its format was switched off.
    mEnableBanner = on(adConfig.mBannerCtrl);
    mEnableFull = on(adConfig.mNgsCtrl);
    mEnableVideo = on(adConfig.mVideoCtrl);
    mEnableOpenAd = on(adConfig.mOpenAdsCtrl);
    mEnableRewardFull = on(adConfig.mRewardFullCtrl);
}

// ---- list rebuild ----------------------------------------------------------------------------

namespace {

// `dropped` receives the in-flight records left without a place.
template <class Record, class Cleanup>
std::vector<std::shared_ptr<Record>> Rebuild(const std::vector<std::shared_ptr<Record>>& current,
                                             const std::optional<std::vector<std::string>>& ids,
                                             AdMobHost& helper, const char* prefix, Cleanup cleanup,
                                             std::vector<std::shared_ptr<Record>>& dropped) {
    // Works in three passes: sort out the records still worth keeping, build the new list in the
    // order of the ids with kept records in their old places, then deal with kept records that
    // found no place. The old list isn't changed; the caller replaces it with the result.
    std::vector<std::shared_ptr<Record>> keep;
    for (const auto& record : current) {
        // A loaded record holds an ad that can be shown, and a requesting one still waits for its
        // answer. Both compete for a place below; the rest are cleaned up at once, even when their
        // id is in the new configuration.
        if (record->mLoaded || record->mRequesting) {
            keep.push_back(record);
            helper.AdapterDebugLog(prefix + std::to_string(record->mPosition) + ", index=" +
                                   std::to_string(record->mIndex) + ", id=" + record->mId);
        } else {
            cleanup(*record);
        }
    }
    std::vector<std::shared_ptr<Record>> next;
    // No id list leaves `next` empty, so the kept records all go through the last pass.
    if (ids) {
        int i = 0;
        for (const std::string& id : *ids) {
            helper.SetFirstLoadAdStates(id);
            // Built even if an old record turns out to match; in that case it is discarded. The
            // two steps before the match test give banners their current size and position.
            auto candidate = std::make_shared<Record>();
            candidate->mPosition = 0;
            candidate->mId = id;
            candidate->mIndex = i;
            if constexpr (std::is_same_v<Record, AdmobBannerClazzAd>) {
                candidate->mAdSize = helper.GetBannerAdSize();
                candidate->mAdPosition = helper.GetBannerAdPosition();
            }
            auto match = std::find_if(keep.begin(), keep.end(), [&](const auto& old) {
                // The place has to match as well as the id. If A was loaded at index 0 and the new
                // ids are B, A, then A now sits at index 1: it gets a fresh record, and the loaded
                // one is cleaned up below. Two entries with the same id stay apart by their index.
                return old->mId == id && old->mPosition == candidate->mPosition && old->mIndex == i;
            });
            if (match != keep.end()) {
                next.push_back(*match);
                keep.erase(match);  // one old record can fill only one place
            } else {
                next.push_back(std::move(candidate));
            }
            ++i;
        }
    }
    // Kept records left without a place: an in-flight one stays alive through its request and
    // may come back when it loads; a loaded one can never be shown again, so let it go.
    for (const auto& left : keep) {
        // An in-flight record keeps its handlers, since its answer still has to arrive: OnXLoaded
        // handlers then put it back in the list and the failure handlers release it. Clearing the
        // handlers now would lose both outcomes.
        if (!left->mRequesting) cleanup(*left);
        else dropped.push_back(left);
    }
    return next;
}

}  // namespace

template <class Record, class Ad>
void AdMobAd::KeepDropped(const std::vector<std::shared_ptr<Record>>& dropped, Ad Record::*ad) {
    // The list keeps a weak reference and a release function, so it doesn't prolong the life of a
    // dropped record. It exists for the destructor, which can't find such records through the live
    // lists.
    for (const auto& record : dropped) {
        std::weak_ptr<Record> weak = record;
        // The function captures the member pointer `ad`, which hides the record's type; records of
        // the five formats can therefore share one list.
        mDroppedRecords.push_back({record, [weak, ad] {
                                        if (auto r = weak.lock()) Release((*r).*ad);
                                    }});
    }
}

void AdMobAd::ResetId(const AdConfig& adConfig) {
    // Swaps in the ids of a new configuration. The request-time maps are left alone, so an id that
    // was requested shortly before still has to wait for its minimum interval even when it gets a
    // new record.
    if (mAppHelper == nullptr) return;
    const bool test = mAppHelper->GetUseTestId();
    // Clears out entries whose record has died since the last rebuild, so that the list doesn't
    // grow with each configuration change.
    std::erase_if(mDroppedRecords, [](const DroppedRecord& d) { return d.record.expired(); });
    std::vector<std::shared_ptr<AdmobFullClazzAd>> droppedFull;
    std::vector<std::shared_ptr<AdmobVideoClazzAd>> droppedVideo;
    std::vector<std::shared_ptr<AdmobBannerClazzAd>> droppedBanner;
    std::vector<std::shared_ptr<AdmobOpenClazzAd>> droppedOpen;
    std::vector<std::shared_ptr<AdmobRewardFullClazzAd>> droppedRewardFull;
    // A copy of the shared pointers, taken before the list is replaced. It is needed below to find
    // banners that are on screen but have lost their place.
    const std::vector<std::shared_ptr<AdmobBannerClazzAd>> oldBanners = mBannerIds;
    mFullIds = Rebuild(mFullIds, adConfig.GetAdmobFullAdIds(test), *mAppHelper, "Reuse Full Ad, position=",
                       [](AdmobFullClazzAd& r) {
                           if (r.mFullAd) {
                               // The handlers go first, so that destroying the ad can't send
                               // further events to this adapter.
                               Release(r.mFullAd);
                               r.mFullAd->Destroy();
                           }
                           r.mFullAd.reset();
                       }, droppedFull);
    mVideoIds = Rebuild(mVideoIds, adConfig.GetAdmobVideoAdIds(test), *mAppHelper, "Reuse Video Ad, position=",
                        [](AdmobVideoClazzAd& r) { Release(r.mRewardedAd); }, droppedVideo);
    mBannerIds = Rebuild(mBannerIds, adConfig.GetAdmobBannerAdIds(test), *mAppHelper,
                         "Reuse Banner Ad, position=", [](AdmobBannerClazzAd& r) {
                             if (r.mIsShowing) return;  // the helper's clone still shows it
                             if (r.mBannerView) {
                                 Release(r.mBannerView);
                                 r.mBannerView->Destroy();
                             }
                             r.mBannerView.reset();
                         }, droppedBanner);
    mOpenIds = Rebuild(mOpenIds, adConfig.GetAdmobOpenAdIds(test), *mAppHelper, "Reuse Open Ad, position=",
                       [](AdmobOpenClazzAd& r) {
                           Release(r.mOpenAd);
                           r.mOpenAd.reset();
                       }, droppedOpen);
    mRewardFullIds = Rebuild(mRewardFullIds, adConfig.GetAdmobRewardFullAdIds(test), *mAppHelper,
                             "Reuse Reward Full Ad, position=", [](AdmobRewardFullClazzAd& r) {
                                 Release(r.mRewardedFullAd);
                                 r.mRewardedFullAd.reset();
                             }, droppedRewardFull);
    // A banner on screen that has left the list was spared by the cleanup and still has its
    // handlers. Recording it here lets the destructor clear them.
    for (const auto& r : oldBanners)
        if (r->mIsShowing && !InList(mBannerIds, r.get())) droppedBanner.push_back(r);
    KeepDropped(droppedFull, &AdmobFullClazzAd::mFullAd);
    KeepDropped(droppedVideo, &AdmobVideoClazzAd::mRewardedAd);
    KeepDropped(droppedBanner, &AdmobBannerClazzAd::mBannerView);
    KeepDropped(droppedOpen, &AdmobOpenClazzAd::mOpenAd);
    KeepDropped(droppedRewardFull, &AdmobRewardFullClazzAd::mRewardedFullAd);
}

// ---- small helpers ---------------------------------------------------------------------------

void AdMobAd::DebugText(const std::string& text) {
    if (mAppHelper != nullptr) mAppHelper->AdapterDebugLog(text);
}

void AdMobAd::Report(const std::string& category, const std::string& action, const std::string& label) {
    if (mAppHelper != nullptr) mAppHelper->AdapterLogEvent(category, action, label);
}

bool AdMobAd::NetworkReachable() const { return NativeUtil::IsNetWorkReach(); }

// Works out which network filled an ad from the class name in its response. Facebook is tested
// before Unity, and a missing response, an empty name or an unknown network gives the AdMob type.
// For FormatFull, a class name containing "Facebook" gives FacebookFull, and no response gives
// AdmobFull.
AdType AdMobAd::GetAdType(const std::optional<Sdk::ResponseInfo>& responseInfo, AdFormat adFormat) const {
    if (responseInfo) {
        if (mAppHelper != nullptr) mAppHelper->AdapterDebugLog("responseInfo->" + responseInfo->ToString());
        std::string name = responseInfo->GetMediationAdapterClassName();
        // The name is lowered so that the searches ignore case. The unsigned char parameter
        // matters: passing a negative char to std::tolower is undefined.
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (!name.empty() && name.find("facebook") != std::string::npos) {
            switch (adFormat.mValue) {
                case AdFormat::FormatFull: return AdType::FacebookFull;
                case AdFormat::FormatBanner: return AdType::FacebookBanner;
                case AdFormat::FormatVideo: return AdType::FacebookRewardVideo;
                case AdFormat::FormatOpenAd: return AdType::FacebookOpenAd;
                case AdFormat::FormatRewardFull: return AdType::FacebookRewardFull;
                // A format without a type for this network leaves the switch and falls to the
                // AdMob types below.
                default: break;
            }
        } else if (!name.empty() && name.find("unity") != std::string::npos) {
            switch (adFormat.mValue) {
                case AdFormat::FormatFull: return AdType::UnityFull;
                case AdFormat::FormatBanner: return AdType::UnityBanner;
                case AdFormat::FormatVideo: return AdType::UnityRewardVideo;
                case AdFormat::FormatOpenAd: return AdType::UnityOpenAd;
                case AdFormat::FormatRewardFull: return AdType::UnityRewardFull;
                default: break;
            }
        }
    }
    switch (adFormat.mValue) {
        case AdFormat::FormatFull: return AdType::AdmobFull;
        case AdFormat::FormatBanner: return AdType::AdmobBanner;
        case AdFormat::FormatVideo: return AdType::AdmobRewardVideo;
        case AdFormat::FormatOpenAd: return AdType::AdmobOpenAd;
        case AdFormat::FormatRewardFull: return AdType::AdmobRewardFull;
        // An unknown format is a programming error and not an ad failure. In the event handlers
        // that call this inside a try block, the exception ends in RecordHandled.
        default: throw std::out_of_range("adFormat");
    }
}

void AdMobAd::ReportPaid(const std::string& id, const char* valuePrefix, AdType adType,
                         const Sdk::AdValueEventArgs& value) {
    // A paid event without a value has nothing to report.
    if (!value.adValue) return;
    const Sdk::AdValue& v = *value.adValue;
    const std::string precision(Sdk::PrecisionName(v.Precision()));
    const std::string typeText = adType.ToString();
    DebugText(std::string(valuePrefix) + "received with ad value (in micros):" + std::to_string(v.Value()) +
              ", precision: " + precision + ", currency:" + v.CurrencyCode() + " from ad network adapter" + typeText);
    // The value is in micros, millionths of the currency unit: 2500 with USD is 0.0025 dollars,
    // and the label then begins with "value_2500". The number is reported as it came, without
    // conversion.
    Report(kAdValue, id,
           "value_" + std::to_string(v.Value()) + " precision_" + precision + " currency_" + v.CurrencyCode() +
               " adType_" + typeText);
}

// Tells the listener first, then reports the same showing three times: by network type, by unit id
// and by placement. The placement name is the one stored by the latest show call of the format, so
// it has to be set before Show.
void AdMobAd::ReportOpening(AdType adType, const std::string& id, std::int32_t position, const char* showLabel,
                            const char* placementCategory, const std::string& placementName) {
    if (mAdStateListener) mAdStateListener->CallAdOpen(adType, id, position);
    Report(kSlotShown, adType.ToString(), id);
    Report(kSlot, id, showLabel);
    Report(placementCategory, "显示_" + placementName, id);
}

// ---- loaders ---------------------------------------------------------------------------------

namespace {

template <class Ctrl>
bool Ready(bool sdkReady, bool enabled, bool listEmpty, AdMobHost* helper, const Ctrl*& ctrl,
           const std::optional<Ctrl> AdConfig::*block) {
    // The checks shared by the loaders. The null test of the helper has to stand before
    // GetIsPaused, which is called through it. While the helper reports a pause no new load
    // starts; requests already in flight are not touched.
    if (!sdkReady || !enabled || listEmpty || helper == nullptr || helper->GetIsPaused()) return false;
    const AdConfig* config = helper->GetAdMobConfig();
    if (config == nullptr || !(config->*block)) return false;  // no control block: nothing to load by
    // Points into the configuration held by the helper, so it is meant for the current loader call
    // and must not be stored.
    ctrl = &*(config->*block);
    return true;
}

}  // namespace

void AdMobAd::LoadNewFullAd() {
    // The overload without arguments decides whether and what to load; the one taking a record
    // sends the request. It may be called as often as wanted, since a call with nothing due
    // changes little and returns.
    const AdConfig::NgsCtrl* ctrl = nullptr;
    // The state is null until StartUp has run, so calls before that are ignored.
    if (!mFullAdLoadState || !Ready(mSdkInitSuccess, mEnableFull, mFullIds.empty(), mAppHelper, ctrl, &AdConfig::mNgsCtrl))
        return;
    std::int64_t now = 0;
    const int i = DueIndex(*mFullAdLoadState, mFullIds, *ctrl, mFullIdLastRequestTimeMap, kFullTexts,
                           [this](const char* t) { DebugText(t); }, now);
    if (i < 0) return;
    // The request goes out before AfterRequest records it. Answers are queued for the main thread,
    // so a handler finds the index already set to this unit when it adds 1 to it.
    LoadNewFullAd(mFullIds[static_cast<std::size_t>(i)]);
    AfterRequest(*mFullAdLoadState, i, static_cast<int>(mFullIds.size()), now);
}

void AdMobAd::LoadNewRewardVideo() {
    // Follows the same steps as LoadNewFullAd with the video list, its control block and its own
    // state, so a running video request doesn't hold back the other formats.
    const AdConfig::VideoCtrl* ctrl = nullptr;
    if (!mVideoAdLoadState ||
        !Ready(mSdkInitSuccess, mEnableVideo, mVideoIds.empty(), mAppHelper, ctrl, &AdConfig::mVideoCtrl))
        return;
    std::int64_t now = 0;
    const int i = DueIndex(*mVideoAdLoadState, mVideoIds, *ctrl, mVideoLastRequestTimeMap, kVideoTexts,
                           [this](const char* t) { DebugText(t); }, now);
    if (i < 0) return;
    DebugText("开始请求视频广告 index:" + std::to_string(i));
    LoadNewRewardVideo(mVideoIds[static_cast<std::size_t>(i)]);
    AfterRequest(*mVideoAdLoadState, i, static_cast<int>(mVideoIds.size()), now);
}

void AdMobAd::LoadNewBanner() {
    // mBannerLoadState is separate from the states of the full-screen formats; the cached count
    // tested here is raised by OnBannerLoaded and lowered by LoadNewBannerWhenBannerShow.
    const AdConfig::BannerCtrl* ctrl = nullptr;
    if (!mBannerLoadState ||
        !Ready(mSdkInitSuccess, mEnableBanner, mBannerIds.empty(), mAppHelper, ctrl, &AdConfig::mBannerCtrl))
        return;
    std::int64_t now = 0;
    const int i = DueIndex(*mBannerLoadState, mBannerIds, *ctrl, mBannerLastRequestTimeMap, kBannerTexts,
                           [this](const char* t) { DebugText(t); }, now);
    if (i < 0) return;
    DebugText("开始请求Banner广告 index:" + std::to_string(i));
    LoadNewBanner(mBannerIds[static_cast<std::size_t>(i)]);
    AfterRequest(*mBannerLoadState, i, static_cast<int>(mBannerIds.size()), now);
}

void AdMobAd::LoadNewOpen() {
    // Runs from outside and from the tasks queued by OnOpenFailedToLoad and OnOpenClosed; in both
    // cases the checks of Ready and DueIndex are made again.
    const AdConfig::OpenAdsCtrl* ctrl = nullptr;
    if (!mOpenAdLoadState ||
        !Ready(mSdkInitSuccess, mEnableOpenAd, mOpenIds.empty(), mAppHelper, ctrl, &AdConfig::mOpenAdsCtrl))
        return;
    std::int64_t now = 0;
    const int i = DueIndex(*mOpenAdLoadState, mOpenIds, *ctrl, mOpenLastRequestTimeMap, kOpenTexts,
                           [this](const char* t) { DebugText(t); }, now);
    if (i < 0) return;
    LoadNewOpenAd(mOpenIds[static_cast<std::size_t>(i)]);
    AfterRequest(*mOpenAdLoadState, i, static_cast<int>(mOpenIds.size()), now);
}

void AdMobAd::LoadNewRewardFull() {
    // The ad object doesn't exist yet when this returns. Until the answer comes, the record is
    // recognised as busy by mRequesting alone.
    const AdConfig::RewardFullCtrl* ctrl = nullptr;
    if (!mRewardFullLoadState || !Ready(mSdkInitSuccess, mEnableRewardFull, mRewardFullIds.empty(), mAppHelper,
                                        ctrl, &AdConfig::mRewardFullCtrl))
        return;
    std::int64_t now = 0;
    const int i = DueIndex(*mRewardFullLoadState, mRewardFullIds, *ctrl, mRewardFullLastRequestTimeMap,
                           kRewardFullTexts, [this](const char* t) { DebugText(t); }, now);
    if (i < 0) return;
    LoadNewRewardFull(mRewardFullIds[static_cast<std::size_t>(i)]);
    AfterRequest(*mRewardFullLoadState, i, static_cast<int>(mRewardFullIds.size()), now);
}

// ---- interstitial ----------------------------------------------------------------------------

void AdMobAd::LoadNewFullAd(const std::shared_ptr<AdmobFullClazzAd>& clazzAd) {
    // Sends one interstitial request. It marks the record and the state as requesting, creates the
    // ad, subscribes its events and starts the load. Its answer arrives later in OnFullLoaded or
    // OnFullFailedToLoad.
    if (!clazzAd || !mFullAdLoadState) return;
    if (clazzAd->mShowing) return;  // busy until its ad closes
    // Returns before a stamp or flag is set, so the unit doesn't count as requested and no
    // time-out or minimum interval starts for it.
    if (!NetworkReachable()) {
        Report(kNetworkState, "请求FULL", "不可用");
        return;
    }
    Report(kNetworkState, "请求FULL", "可用");
    AdLoadState& state = *mFullAdLoadState;
    const std::int64_t t = Now();
    // Stamped by id for the minimum interval. The same time goes into the record and the state
    // below: the first lets this unit be requested again after a time-out, the second lets the
    // format move on to another unit.
    mFullIdLastRequestTimeMap[clazzAd->mId] = t;
    clazzAd->mRequesting = true;
    state.mRequesting = true;
    clazzAd->mLastRequestTime = t;
    state.mLastRequestTime = t;
    clazzAd->mAdType.reset();

    auto ad = Sdk::InterstitialAd::Create(clazzAd->mId);
    // Replacing the record's ad is what makes an older request stale: its weak reference no longer
    // matches in SameObject.
    clazzAd->mFullAd = ad;
    auto request = std::make_shared<FullRequest>();
    request->adapter = this;
    request->record = clazzAd;
    request->ad = ad;
    // Leaving the application is what counts as a click for this format. The handlers capture the
    // request and not the adapter, because they may run on a thread of the SDK.
    ad->OnAdLeavingApplication += [request] { ToMainThread(request, [](AdMobAd& a, FullRequest& r) { a.OnFullClick(r); }); };
    ad->OnAdClosed += [request] { ToMainThread(request, [](AdMobAd& a, FullRequest& r) { a.OnFullClosed(r); }); };
    ad->OnAdLoaded += [request] { ToMainThread(request, [](AdMobAd& a, FullRequest& r) { a.OnFullLoaded(r); }); };
    ad->OnAdOpening += [request] { ToMainThread(request, [](AdMobAd& a, FullRequest& r) { a.OnFullOpening(r); }); };
    ad->OnPaidEvent += [request](const Sdk::AdValueEventArgs& v) {
        ToMainThread(request, [v](AdMobAd& a, FullRequest& r) { a.OnFullPaid(r, v); });
    };
    ad->OnAdFailedToLoad += [request](const Sdk::AdError& e) {
        // The text is copied out while the callback runs; `e` is a reference to its argument and
        // may not be used later on the main thread.
        ToMainThread(request, [m = e.GetMessage()](AdMobAd& a, FullRequest& r) { a.OnFullFailedToLoad(r, m); });
    };
    ad->OnAdFailedToShow += [request](const Sdk::AdError& e) {
        ToMainThread(request, [m = e.GetMessage()](AdMobAd& a, FullRequest& r) { a.OnFullFailedToShow(r, m); });
    };
    clazzAd->mLastErrorMsg.clear();
    // The handlers are subscribed before the load starts, so that a quick answer can't be missed.
    ad->LoadAd(Sdk::AdRequest());
    // If there is no response yet, GetAdType falls back to AdmobFull. OnFullLoaded works the type
    // out again from the response of the loaded ad.
    const AdType adType = GetAdType(ad->GetResponseInfo(), AdFormat::Full);
    clazzAd->mAdType = adType;
    Report(kSlotRequest, adType.ToString(), clazzAd->mId);
    if (mAdStateListener) mAdStateListener->CallAdRequest(adType, clazzAd->mId, clazzAd->mPosition);
}

// Takes a successful load into the list and the count. An answer counts once and for the record's
// current ad, which shuts out duplicates and late answers of a request that was replaced after a
// time-out.
void AdMobAd::OnFullLoaded(FullRequest& request) {
    AdmobFullClazzAd& rec = *request.record;
    // A request answers once, and only while it is the record's latest.
    if (request.answered || !SameObject(request.ad, rec.mFullAd)) return;
    request.answered = true;
    AdLoadState& state = *mFullAdLoadState;
    try {
        // A rebuild may have dropped this record while it was in flight. The ad is good, so the
        // record comes back at the end of the list, after the configured units.
        if (!InList(mFullIds, &rec)) mFullIds.push_back(request.record);
        if (mAppHelper) mAppHelper->UploadFirstLoadAdStates(rec.mId, true);
        rec.mLoaded = true;
        rec.mRequesting = false;
        // Cleared per load, so the first click on this new ad is reported again.
        rec.mClicked = false;
        rec.mErrorCount = 0;
        rec.mLoadedTime = Now();
        state.mRequesting = false;
        if (rec.mFullAd) {
            const AdType adType = GetAdType(rec.mFullAd->GetResponseInfo(), AdFormat::Full);
            rec.mAdType = adType;
            if (mAdStateListener) mAdStateListener->CallAdLoaded(adType, rec.mId, rec.mPosition);
            Report(kSlotLoaded, adType.ToString(), rec.mId);
            // Raised after the listener and the report. If the listener throws, the catch block
            // marks the record as not loaded, and the count has not been raised for it.
            state.mCurrentCachedCount += 1;
        } else {
            Report(kCustomError, "LOAD_FULL", rec.mId);
            state.mCurrentRequestIndex = 0;
        }
        // The index is left on the unit that loaded, so a further load looks at the units after
        // it. OnFullClosed sets the index back to 0.
        DebugText("AdMob全屏请求成功，重置");
    } catch (...) {
        // An exception from a listener must not escape into the SDK's event queue. It is recorded,
        // and the requesting flags are cleared so that the format isn't blocked until the
        // time-out.
        RecordHandled("AdMobAd.OnFullLoaded");
        rec.mLoaded = false;
        rec.mRequesting = false;
        rec.mClicked = false;
        state.mRequesting = false;
    }
}

// Moves the waterfall on after a failed load. The same test as in OnFullLoaded shuts out answers
// that are repeated or out of date.
void AdMobAd::OnFullFailedToLoad(FullRequest& request, const std::string& message) {
    AdmobFullClazzAd& rec = *request.record;
    if (request.answered || !SameObject(request.ad, rec.mFullAd)) return;
    request.answered = true;
    // A record a rebuild dropped while in flight has no place to come back to: let its ad go.
    if (!InList(mFullIds, &rec)) Release(rec.mFullAd);
    AdLoadState& state = *mFullAdLoadState;
    try {
        if (mAppHelper) mAppHelper->UploadFirstLoadAdStates(rec.mId, false);
        rec.mLoaded = false;
        rec.mRequesting = false;
        rec.mLastErrorMsg = message;
        state.mRequesting = false;
        if (rec.mFullAd) {
            const AdType adType = GetAdType(rec.mFullAd->GetResponseInfo(), AdFormat::Full);
            rec.mAdType = adType;
            if (mAdStateListener) mAdStateListener->CallAdLoadFailed(adType, rec.mId, rec.mPosition, message);
        } else {
            Report(kCustomError, "FAIL_FULL", rec.mId);
        }
        // In a list of 3, a failure of unit 0 gives index 1 and queues the next load. A failure of
        // unit 2 gives 3, which ends the cycle: the retry count goes up, and the next request has
        // to wait for the pause in DueIndex.
        state.mCurrentRequestIndex += 1;
        if (state.mCurrentRequestIndex < static_cast<int>(mFullIds.size())) {
            DebugText("AdMob全屏请求失败，请求下一个");
            // Queued instead of called directly, so this handler finishes first. The queued call
            // passes through the checks again and may decide to load nothing, for instance while
            // the helper is paused.
            Sdk::MobileAdsEventExecutor::ExecuteInUpdate([self = Ref<AdMobAd>(this)] {
                if (AdMobAd* a = self.get()) a->LoadNewFullAd();
            });
        } else {
            state.mRetryCount += 1;
            DebugText("AdMob全屏请求一轮结束");
        }
    } catch (...) {
        RecordHandled("AdMobAd.OnFullFailedToLoad");
        rec.mLoaded = false;
        rec.mRequesting = false;
        state.mRequesting = false;
    }
}

void AdMobAd::OnFullOpening(FullRequest& request) {
    // Counts one opening per request, and none after its close.
    if (request.opened || request.closed) return;
    request.opened = true;
    AdmobFullClazzAd& rec = *request.record;
    try {
        // Without an ad object the type falls back to AdmobFull, so the opening is still reported.
        const AdType adType = GetAdType(rec.mFullAd ? rec.mFullAd->GetResponseInfo() : std::nullopt, AdFormat::Full);
        rec.mAdType = adType;
        ReportOpening(adType, rec.mId, rec.mPosition, "显示_FULL", "ADSDK_广告位_FULL", mFullAdName);
    } catch (...) {
        RecordHandled("AdMobAd.OnFullOpening");
    }
}

void AdMobAd::OnFullClick(FullRequest& request) {
    if (request.closed) return;  // a click that trails the close belongs to no showing
    AdmobFullClazzAd& rec = *request.record;
    try {
        const AdType adType = GetAdType(rec.mFullAd ? rec.mFullAd->GetResponseInfo() : std::nullopt, AdFormat::Full);
        rec.mAdType = adType;
        if (mAdStateListener) mAdStateListener->CallAdClick(adType, rec.mId, rec.mPosition);
        // The listener hears of each click, while the reports are limited to the first click of a
        // loaded ad. mClicked is cleared on load and on close.
        if (!rec.mClicked) {
            rec.mClicked = true;
            Report(kSlotClick, adType.ToString(), rec.mId);
            Report("ADSDK_广告位_FULL", "点击_" + mFullAdName, rec.mId);
        }
    } catch (...) {
        RecordHandled("AdMobAd.OnFullClick");
    }
}

void AdMobAd::OnFullClosed(FullRequest& request) {
    if (request.closed) return;
    // The flag is set first, so a repeated close event can't lower the count twice.
    request.closed = true;
    AdmobFullClazzAd& rec = *request.record;
    // This and the two state changes below stand outside the try block: they have to happen even
    // when a listener throws, or the record would stay busy and the count too high.
    rec.mShowing = false;
    AdLoadState& state = *mFullAdLoadState;
    state.mCurrentCachedCount -= 1;
    // The next round begins at the first unit again, not at the one that was just shown.
    state.mCurrentRequestIndex = 0;
    try {
        DebugText("AdMob全屏关闭，重新请求");
        rec.mLoaded = false;
        rec.mRequesting = false;
        rec.mClicked = false;
        const AdType adType = GetAdType(rec.mFullAd ? rec.mFullAd->GetResponseInfo() : std::nullopt, AdFormat::Full);
        rec.mAdType = adType;
        if (mAdStateListener) mAdStateListener->CallAdClosed(adType, rec.mId, rec.mPosition);
        // Refills the cache after the showing. By the time the task runs the record is no longer
        // loaded or showing, so it can be picked again.
        Sdk::MobileAdsEventExecutor::ExecuteInUpdate([self = Ref<AdMobAd>(this)] {
            if (AdMobAd* a = self.get()) a->LoadNewFullAd();
        });
    } catch (...) {
        RecordHandled("AdMobAd.OnFullClosed");
        rec.mLoaded = false;
        rec.mRequesting = false;
        rec.mClicked = false;
    }
}

void AdMobAd::OnFullFailedToShow(FullRequest& request, const std::string& message) {
    // The showing never started: the record stays loaded and counted, but whoever waits for the
    // end of the showing must hear it, or the game would wait for ever.
    if (request.closed || request.opened) return;
    AdmobFullClazzAd& rec = *request.record;
    // `closed` stays unset, because the ad is still loaded: it can be shown again, and the close
    // of that later showing must still be accepted.
    rec.mShowing = false;
    try {
        DebugText("显示FULL AD失败, " + message);
        if (mAdStateListener) mAdStateListener->CallAdClosed(AdType::AdmobFull, rec.mId, rec.mPosition);
    } catch (...) {
        RecordHandled("AdMobAd.OnFullFailedToShow");
    }
}

void AdMobAd::OnFullPaid(FullRequest& request, const Sdk::AdValueEventArgs& value) {
    // Accepts a paid event at whatever point it comes, even after the close, since it changes no
    // state of the waterfall.
    AdmobFullClazzAd& rec = *request.record;
    try {
        const AdType adType = GetAdType(rec.mFullAd ? rec.mFullAd->GetResponseInfo() : std::nullopt, AdFormat::Full);
        ReportPaid(rec.mId, "全屏价值:", adType, value);
    } catch (...) {
        RecordHandled("AdMobAd.OnFullPaid");
    }
}

// ---- rewarded video --------------------------------------------------------------------------

void AdMobAd::LoadNewRewardVideo(const std::shared_ptr<AdmobVideoClazzAd>& clazzAd) {
    // Works like the interstitial loader and adds the reward event. The reward's type and amount
    // are ignored; just the fact that it was earned is passed on.
    if (!clazzAd || !mVideoAdLoadState) return;
    if (clazzAd->mShowing) return;  // busy until its ad closes
    if (!NetworkReachable()) {
        Report(kNetworkState, "请求Video", "不可用");
        return;
    }
    Report(kNetworkState, "请求Video", "可用");
    AdLoadState& state = *mVideoAdLoadState;
    clazzAd->mAdType.reset();
    const std::int64_t t = Now();
    mVideoLastRequestTimeMap[clazzAd->mId] = t;
    clazzAd->mRequesting = true;
    state.mRequesting = true;
    clazzAd->mLastRequestTime = t;
    state.mLastRequestTime = t;

    auto ad = Sdk::RewardedAd::Create(clazzAd->mId);
    clazzAd->mRewardedAd = ad;
    auto request = std::make_shared<VideoRequest>();
    request->adapter = this;
    request->record = clazzAd;
    request->ad = ad;
    ad->OnAdLoaded += [request] { ToMainThread(request, [](AdMobAd& a, VideoRequest& r) { a.OnVideoLoaded(r); }); };
    ad->OnAdFailedToLoad += [request](const Sdk::AdError& e) {
        ToMainThread(request, [m = e.GetMessage()](AdMobAd& a, VideoRequest& r) { a.OnVideoFailedToLoad(r, m); });
    };
    ad->OnAdOpening += [request] { ToMainThread(request, [](AdMobAd& a, VideoRequest& r) { a.OnVideoOpening(r); }); };
    ad->OnAdClosed += [request] { ToMainThread(request, [](AdMobAd& a, VideoRequest& r) { a.OnVideoClosed(r); }); };
    ad->OnUserEarnedReward += [request](const Sdk::Reward&) {
        ToMainThread(request, [](AdMobAd& a, VideoRequest& r) { a.OnVideoReward(r); });
    };
    ad->OnAdFailedToShow += [request](const Sdk::AdError& e) {
        ToMainThread(request, [m = e.GetMessage()](AdMobAd& a, VideoRequest& r) { a.OnVideoFailedToShow(r, m); });
    };
    ad->OnPaidEvent += [request](const Sdk::AdValueEventArgs& v) {
        ToMainThread(request, [v](AdMobAd& a, VideoRequest& r) { a.OnVideoPaid(r, v); });
    };
    Sdk::AdRequest adRequest;
    // The request is reported before LoadAd and the listener is told after it. At this point the
    // type normally comes from the fallback, and OnVideoLoaded sets it again.
    const AdType adType = GetAdType(ad->GetResponseInfo(), AdFormat::Video);
    clazzAd->mAdType = adType;
    Report(kSlotRequest, adType.ToString(), clazzAd->mId);
    ad->LoadAd(adRequest);
    if (mAdStateListener) mAdStateListener->CallAdRequest(adType, clazzAd->mId, clazzAd->mPosition);
}

void AdMobAd::OnVideoLoaded(VideoRequest& request) {
    AdmobVideoClazzAd& rec = *request.record;
    // Drops an answer that is a repeat or belongs to an ad the record no longer holds.
    if (request.answered || !SameObject(request.ad, rec.mRewardedAd)) return;
    request.answered = true;
    AdLoadState& state = *mVideoAdLoadState;
    try {
        if (!InList(mVideoIds, &rec)) mVideoIds.push_back(request.record);
        if (mAppHelper) mAppHelper->UploadFirstLoadAdStates(rec.mId, true);
        rec.mLoaded = true;
        // Forgets the reward of the previous ad of this record. Left at true, it would make
        // OnVideoClosed skip the cancel for a viewer who leaves the new ad early.
        rec.mRewarded = false;
        rec.mRequesting = false;
        rec.mErrorCount = 0;
        state.mRequesting = false;
        if (rec.mRewardedAd) {
            const AdType adType = GetAdType(rec.mRewardedAd->GetResponseInfo(), AdFormat::Video);
            rec.mAdType = adType;
            if (mAdStateListener) mAdStateListener->CallAdLoaded(adType, rec.mId, rec.mPosition);
            Report(kSlotLoaded, adType.ToString(), rec.mId);
            state.mCurrentCachedCount += 1;
        } else {
            Report(kCustomError, "LOAD_VIDEO", rec.mId);
            state.mCurrentRequestIndex = 0;
        }
        DebugText("AdMob视频请求成功，重置");
    } catch (...) {
        RecordHandled("AdMobAd.OnVideoLoaded");
        rec.mLoaded = false;
        rec.mRequesting = false;
        rec.mRewarded = false;
        state.mRequesting = false;
        // The failed handler also sends the next scan back to the first unit, unlike the
        // interstitial.
        state.mCurrentRequestIndex = 0;
    }
}

void AdMobAd::OnVideoFailedToLoad(VideoRequest& request, const std::string& message) {
    AdmobVideoClazzAd& rec = *request.record;
    if (request.answered || !SameObject(request.ad, rec.mRewardedAd)) return;
    request.answered = true;
    // A record a rebuild dropped while in flight has no place to come back to: let its ad go.
    if (!InList(mVideoIds, &rec)) Release(rec.mRewardedAd);
    AdLoadState& state = *mVideoAdLoadState;
    // Cleared before the try block, so the record is free for a new request whatever the listener
    // does.
    rec.mLoaded = false;
    rec.mRequesting = false;
    try {
        state.mRequesting = false;
        if (rec.mRewardedAd) {
            const AdType adType = GetAdType(rec.mRewardedAd->GetResponseInfo(), AdFormat::Video);
            rec.mAdType = adType;
            if (mAdStateListener) mAdStateListener->CallAdLoadFailed(adType, rec.mId, rec.mPosition, message);
        } else {
            Report(kCustomError, "FAIL_VIDEO", rec.mId);
        }
        // The index moves after the listener has been told, and then the next unit is queued or
        // the cycle is closed, as for the interstitial.
        state.mCurrentRequestIndex += 1;
        if (state.mCurrentRequestIndex < static_cast<int>(mVideoIds.size())) {
            DebugText("AdMob视频请求失败，请求下一个:" + message);
            Sdk::MobileAdsEventExecutor::ExecuteInUpdate([self = Ref<AdMobAd>(this)] {
                if (AdMobAd* a = self.get()) a->LoadNewRewardVideo();
            });
        } else {
            state.mRetryCount += 1;
            DebugText("AdMob视频请求一轮结束");
        }
    } catch (...) {
        RecordHandled("AdMobAd.OnVideoFailedToLoad");
        state.mRequesting = false;
    }
}

void AdMobAd::OnVideoOpening(VideoRequest& request) {
    if (request.opened || request.closed) return;
    // Also read by OnVideoFailedToShow: once the ad has opened, a show error is no longer answered
    // with a close.
    request.opened = true;
    AdmobVideoClazzAd& rec = *request.record;
    try {
        const AdType adType =
            GetAdType(rec.mRewardedAd ? rec.mRewardedAd->GetResponseInfo() : std::nullopt, AdFormat::Video);
        rec.mAdType = adType;
        ReportOpening(adType, rec.mId, rec.mPosition, "显示_VIDEO", "ADSDK_广告位_VIDEO", mVideoAdName);
    } catch (...) {
        RecordHandled("AdMobAd.OnVideoOpening");
    }
}

void AdMobAd::OnVideoClosed(VideoRequest& request) {
    if (request.closed) return;
    request.closed = true;
    AdmobVideoClazzAd& rec = *request.record;
    // The bookkeeping comes first and outside the try block, so the record and the count are right
    // even if a listener throws below.
    rec.mShowing = false;
    AdLoadState& state = *mVideoAdLoadState;
    state.mCurrentCachedCount -= 1;
    state.mCurrentRequestIndex = 0;
    try {
        DebugText("AdMob视频关闭，重新请求");
        rec.mLoaded = false;
        rec.mRequesting = false;
        const AdType adType =
            GetAdType(rec.mRewardedAd ? rec.mRewardedAd->GetResponseInfo() : std::nullopt, AdFormat::Video);
        rec.mAdType = adType;
        if (mAdStateListener) mAdStateListener->CallAdClosed(adType, rec.mId, rec.mPosition);
        // A close without an earned reward is passed on as a cancel. The decision falls here, so
        // the reward event has to be handled before the close; OnVideoReward ignores one that
        // comes later.
        if (!rec.mRewarded && !request.rewardReported) {
            request.rewardReported = true;
            if (mRewardListener) mRewardListener->CallRewardCancel();
        }
        Sdk::MobileAdsEventExecutor::ExecuteInUpdate([self = Ref<AdMobAd>(this)] {
            if (AdMobAd* a = self.get()) a->LoadNewRewardVideo();
        });
    } catch (...) {
        RecordHandled("AdMobAd.OnVideoClosed");
        rec.mLoaded = false;
        rec.mRequesting = false;
        // The game waits for one outcome even if the try block threw before it got to the cancel.
        // If the cancel call itself threw, rewardReported is already true and it isn't repeated.
        // The inner try block keeps a second exception inside this handler.
        if (!rec.mRewarded && !request.rewardReported) {
            request.rewardReported = true;
            try {
                if (mRewardListener) mRewardListener->CallRewardCancel();
            } catch (...) {
                RecordHandled("AdMobAd.OnVideoClosed");
            }
        }
    }
}

void AdMobAd::OnVideoReward(VideoRequest& request) {
    // One outcome per showing: a reward after the close (or a second one) is not passed on.
    if (request.rewardReported || request.closed) return;
    // Both flags are set before the listener is called, so a later close finds the reward noted
    // even if the listener throws.
    request.rewardReported = true;
    request.record->mRewarded = true;
    if (mRewardListener) mRewardListener->CallReward();
}

void AdMobAd::OnVideoFailedToShow(VideoRequest& request, const std::string& message) {
    DebugText("显示Video AD失败, " + message);
    // The showing never started: answer the waiting game with a close and no reward, once.
    if (request.opened || request.closed) return;
    // Marks the showing as over, so a close event that still arrives doesn't tell the listener a
    // second time or lower the count.
    request.closed = true;
    AdmobVideoClazzAd& rec = *request.record;
    rec.mShowing = false;
    if (mAdStateListener) mAdStateListener->CallAdClosed(AdType::AdmobRewardVideo, rec.mId, rec.mPosition);
    // The cancel follows the close, in the same order as in OnVideoClosed, so the listeners see
    // one sequence for both endings.
    if (!request.rewardReported) {
        request.rewardReported = true;
        if (mRewardListener) mRewardListener->CallRewardCancel();
    }
}

void AdMobAd::OnVideoPaid(VideoRequest& request, const Sdk::AdValueEventArgs& value) {
    AdmobVideoClazzAd& rec = *request.record;
    try {
        const AdType adType =
            GetAdType(rec.mRewardedAd ? rec.mRewardedAd->GetResponseInfo() : std::nullopt, AdFormat::Video);
        ReportPaid(rec.mId, "激励视频价值:", adType, value);
    } catch (...) {
        RecordHandled("AdMobAd.OnVideoPaid");
    }
}

// ---- banner ----------------------------------------------------------------------------------

void AdMobAd::LoadNewBanner(const std::shared_ptr<AdmobBannerClazzAd>& clazzAd) {
    // Prepares a banner view and its handlers; the load itself follows later in SendBannerRequest.
    // The record is marked as requesting now, so it isn't chosen again during the delay.
    if (!clazzAd || !mBannerLoadState) return;
    if (!NetworkReachable()) {
        Report(kNetworkState, "请求Banner", "不可用");
        return;
    }
    Report(kNetworkState, "请求Banner", "可用");
    AdLoadState& state = *mBannerLoadState;
    const std::int64_t t = Now();
    mBannerLastRequestTimeMap[clazzAd->mId] = t;
    clazzAd->mRequesting = true;
    state.mRequesting = true;
    clazzAd->mLastRequestTime = t;
    state.mLastRequestTime = t;

    // Read again for each request, because the helper's values may have changed since the record
    // was built, and the view takes them when it is created.
    if (mAppHelper) {
        clazzAd->mAdSize = mAppHelper->GetBannerAdSize();
        clazzAd->mAdPosition = mAppHelper->GetBannerAdPosition();
    }
    auto ad = Sdk::BannerView::Create(clazzAd->mId, clazzAd->mAdSize, clazzAd->mAdPosition);
    clazzAd->mBannerView = ad;
    clazzAd->mAdType.reset();
    auto request = std::make_shared<BannerRequest>();
    request->adapter = this;
    request->record = clazzAd;
    request->ad = ad;
    // Leaving the application is handled as the click. The opening event further down is just
    // logged, so one tap isn't reported as two clicks.
    ad->OnAdLeavingApplication += [request] {
        ToMainThread(request, [](AdMobAd& a, BannerRequest& r) { a.OnBannerClick(r); });
    };
    ad->OnAdFailedToLoad += [request](const Sdk::AdError& e) {
        ToMainThread(request, [m = e.GetMessage()](AdMobAd& a, BannerRequest& r) { a.OnBannerFailedToLoad(r, m); });
    };
    ad->OnAdLoaded += [request] { ToMainThread(request, [](AdMobAd& a, BannerRequest& r) { a.OnBannerLoaded(r); }); };
    ad->OnAdOpening += [request] {
        ToMainThread(request, [](AdMobAd& a, BannerRequest&) { a.DebugText("Banner: 广告被点击"); });
    };
    ad->OnPaidEvent += [request](const Sdk::AdValueEventArgs& v) {
        ToMainThread(request, [v](AdMobAd& a, BannerRequest& r) { a.OnBannerPaid(r, v); });
    };
    // The load itself waits 0.1 s of game time; dropped (the unit times out) if we are inactive.
    DelayDo(WaitForSeconds{0.1f}, [this, request] { SendBannerRequest(request); });
}

void AdMobAd::SendBannerRequest(const std::shared_ptr<BannerRequest>& request) {
    AdmobBannerClazzAd& rec = *request->record;
    // If the view has been let go during the delay there is nothing left to load, and no request
    // is reported.
    auto ad = request->ad.lock();
    if (!ad) return;
    ad->LoadAd(Sdk::AdRequest());
    const AdType adType = GetAdType(ad->GetResponseInfo(), AdFormat::Banner);
    rec.mAdType = adType;
    Report(kSlotRequest, adType.ToString(), rec.mId);
    // The new view isn't on screen yet. OnBannerLoaded relies on this to tell a fresh banner,
    // which it counts, from one on display, which it doesn't.
    rec.mIsShowing = false;
    if (mAdStateListener) mAdStateListener->CallAdRequest(adType, rec.mId, rec.mPosition);
}

void AdMobAd::OnBannerLoaded(BannerRequest& request) {
    AdmobBannerClazzAd& rec = *request.record;
    // A banner view keeps refreshing itself: each answer of the latest view counts; answers of
    // a replaced view do not.
    if (!SameObject(request.ad, rec.mBannerView)) return;
    // The view answers again when it refreshes itself. After the first answer the record is no
    // longer requesting, so a repeat ends here; otherwise a hidden banner would raise the cached
    // count with each refresh.
    if (request.answered && !rec.mRequesting) {
        // A refresh of a view we already counted: only the on-screen case matters.
        if (mAppHelper && !mAppHelper->GetIsPaused() && rec.mIsShowing)
            DebugText("Banner: 当前显示Banner刷新成功：" + rec.mId);
        return;
    }
    request.answered = true;
    AdLoadState& state = *mBannerLoadState;
    try {
        // As for the interstitial, a record dropped by a rebuild while loading is taken back at
        // the end of the list.
        if (!InList(mBannerIds, &rec)) mBannerIds.push_back(request.record);
        if (mAppHelper) mAppHelper->UploadFirstLoadAdStates(rec.mId, true);
        rec.mLoaded = true;
        rec.mRequesting = false;
        if (rec.mBannerView) {
            const AdType adType = GetAdType(rec.mBannerView->GetResponseInfo(), AdFormat::Banner);
            rec.mAdType = adType;
            if (mAdStateListener) mAdStateListener->CallAdLoaded(adType, rec.mId, rec.mPosition);
            Report(kSlotLoaded, adType.ToString(), rec.mId);
        } else {
            Report(kCustomError, "LOAD_BANNER", rec.mId);
            state.mCurrentRequestIndex = 0;
        }
        const bool paused = mAppHelper != nullptr && mAppHelper->GetIsPaused();
        // A banner that is already on display is in use and not in stock, so this branch doesn't
        // raise the cached count.
        if (!paused && rec.mIsShowing) {
            DebugText("Banner: 当前显示Banner刷新成功：" + rec.mId);
        } else if (mAppHelper != nullptr) {
            const bool callShowing = mAppHelper->GetBannerCallShowing();
            // Three cases. If no banner is wanted, the view is hidden and kept. If one is wanted
            // and a banner with an ad is already up, the new view is hidden too and the helper is
            // asked to show its banner. If one is wanted and none with an ad is up, the view is
            // not hidden.
            if (!callShowing || mAppHelper->IsBannerShowingWithAd()) {
                DebugText(std::string("Banner: mAppHelper.mBannerCallShowing ") + (callShowing ? "True" : "False") +
                          " ---- mAppHelper.IsBannerShowing() " + (mAppHelper->IsBannerShowing() ? "True" : "False"));
                if (rec.mBannerView) rec.mBannerView->Hide();
                if (callShowing) {
                    // Queued, so that the helper runs after this handler has updated the count and
                    // the state.
                    Sdk::MobileAdsEventExecutor::ExecuteInUpdate([self = Ref<AdMobAd>(this)] {
                        if (AdMobAd* a = self.get(); a && a->mAppHelper) a->mAppHelper->ShowBannerWithoutPosition();
                    });
                }
            }
            if (rec.mBannerView) {
                // The view counts as cached in the three cases above. When the helper takes a
                // banner over, LoadNewBannerWhenBannerShow lowers the count again.
                state.mCurrentCachedCount += 1;
                DebugText("Banner: 没有显示Banner请求成功：" + rec.mId);
            }
        }
        state.mRequesting = false;
        // After a success the next scan starts at the first unit, so a unit earlier in the list
        // gets its chance before later ones.
        state.mCurrentRequestIndex = 0;
        DebugText("AdMobBanner请求成功，重置");
    } catch (...) {
        RecordHandled("AdMobAd.OnBannerLoaded");
        rec.mLoaded = false;
        rec.mRequesting = false;
        state.mRequesting = false;
        state.mCurrentRequestIndex = 0;
    }
}

void AdMobAd::OnBannerFailedToLoad(BannerRequest& request, const std::string& message) {
    AdmobBannerClazzAd& rec = *request.record;
    if (request.answered || !SameObject(request.ad, rec.mBannerView)) return;
    request.answered = true;
    // A record a rebuild dropped while in flight has no place to come back to: let its ad go.
    if (!InList(mBannerIds, &rec)) Release(rec.mBannerView);
    AdLoadState& state = *mBannerLoadState;
    try {
        if (mAppHelper) mAppHelper->UploadFirstLoadAdStates(rec.mId, false);
        rec.mLoaded = false;
        rec.mRequesting = false;
        state.mRequesting = false;
        // Raised before the listener is called. A listener that throws therefore can't leave the
        // index on the unit that failed.
        state.mCurrentRequestIndex += 1;
        if (rec.mBannerView) {
            const AdType adType = GetAdType(rec.mBannerView->GetResponseInfo(), AdFormat::Banner);
            rec.mAdType = adType;
            if (mAdStateListener) mAdStateListener->CallAdLoadFailed(adType, rec.mId, rec.mPosition, message);
        } else {
            Report(kCustomError, "FAIL_BANNER", rec.mId);
        }
        // The new index is compared with the current list, which a rebuild may have shortened
        // since the request was sent.
        if (state.mCurrentRequestIndex < static_cast<int>(mBannerIds.size())) {
            DebugText("AdMobBanner请求失败，请求下一个");
            Sdk::MobileAdsEventExecutor::ExecuteInUpdate([self = Ref<AdMobAd>(this)] {
                if (AdMobAd* a = self.get()) a->LoadNewBanner();
            });
        } else {
            state.mRetryCount += 1;
            DebugText("AdMobBanner请求一轮结束");
        }
        DebugText("Banner: 没有显示Banner请求失败：" + rec.mId + " 原因：" + message);
    } catch (...) {
        RecordHandled("AdMobAd.OnBannerFailedToLoad");
        rec.mLoaded = false;
        rec.mRequesting = false;
        state.mRequesting = false;
    }
}

// Reports each click, without the once-per-load limit of the interstitial.
void AdMobAd::OnBannerClick(BannerRequest& request) {
    AdmobBannerClazzAd& rec = *request.record;
    try {
        const AdType adType =
            GetAdType(rec.mBannerView ? rec.mBannerView->GetResponseInfo() : std::nullopt, AdFormat::Banner);
        rec.mAdType = adType;
        Report(kSlotClick, adType.ToString(), rec.mId);
        if (mAdStateListener) mAdStateListener->CallAdClick(adType, rec.mId, rec.mPosition);
    } catch (...) {
        RecordHandled("AdMobAd.OnBannerClick");
    }
}

void AdMobAd::OnBannerPaid(BannerRequest& request, const Sdk::AdValueEventArgs& value) {
    AdmobBannerClazzAd& rec = *request.record;
    try {
        const AdType adType =
            GetAdType(rec.mBannerView ? rec.mBannerView->GetResponseInfo() : std::nullopt, AdFormat::Banner);
        ReportPaid(rec.mId, "Banner价值:", adType, value);
    } catch (...) {
        RecordHandled("AdMobAd.OnBannerPaid");
    }
}

void AdMobAd::LoadNewBannerWhenBannerShow(const std::shared_ptr<AdmobBannerClazzAd>& newClazzAd) {
    // Called when a banner goes on display. The shown banner leaves the stock, so the count drops
    // by one; it stops at 0 because the banner may not have been counted.
    if (!mBannerIds.empty() && mBannerLoadState) {
        mBannerLoadState->mCurrentCachedCount -= 1;
        if (mBannerLoadState->mCurrentCachedCount < 0) mBannerLoadState->mCurrentCachedCount = 0;
    }
    // Frees the given record for a new request, then lets LoadNewBanner choose by its usual rules,
    // which may pick a different unit. With a null record just the count changes and no load
    // starts.
    if (newClazzAd) {
        newClazzAd->mRequesting = false;
        newClazzAd->mLoaded = false;
        LoadNewBanner();
    }
}

// Returns the first match in list order, so a unit placed earlier in the configuration is
// preferred. Null means that no banner is ready.
std::shared_ptr<AdmobBannerClazzAd> AdMobAd::GetLoadedAdmobBannerClazzAd() const {
    for (const auto& r : mBannerIds)
        if (r->mLoaded && r->mBannerView) return r;
    return nullptr;
}

// ---- app-open --------------------------------------------------------------------------------

void AdMobAd::LoadNewOpenAd(const std::shared_ptr<AdmobOpenClazzAd>& clazzAd) {
    // Same order of steps as the other full-screen loaders. Clicks and paid events are not
    // subscribed for this format, so it reports neither.
    if (!clazzAd || !mOpenAdLoadState) return;
    if (clazzAd->mShowing) return;  // busy until its ad closes
    if (!NetworkReachable()) {
        Report(kNetworkState, "请求Open", "不可用");
        return;
    }
    Report(kNetworkState, "请求Open", "可用");
    AdLoadState& state = *mOpenAdLoadState;
    clazzAd->mAdType.reset();
    const std::int64_t t = Now();
    mOpenLastRequestTimeMap[clazzAd->mId] = t;
    clazzAd->mRequesting = true;
    state.mRequesting = true;
    clazzAd->mLastRequestTime = t;
    state.mLastRequestTime = t;

    // The SDK wants the orientation when the ad is created, so a change of the helper's setting
    // affects the next request and not an ad already loaded. Without a helper portrait is used.
    const bool landscape = mAppHelper != nullptr && mAppHelper->GetOpenAdIsLandScape();
    auto ad = Sdk::AppOpenAd::Create(clazzAd->mId,
                                     landscape ? Sdk::ScreenOrientation::Landscape : Sdk::ScreenOrientation::Portrait);
    clazzAd->mOpenAd = ad;
    auto request = std::make_shared<OpenRequest>();
    request->adapter = this;
    request->record = clazzAd;
    request->ad = ad;
    ad->OnAdClosed += [request] { ToMainThread(request, [](AdMobAd& a, OpenRequest& r) { a.OnOpenClosed(r); }); };
    ad->OnAdLoaded += [request] { ToMainThread(request, [](AdMobAd& a, OpenRequest& r) { a.OnOpenLoaded(r); }); };
    ad->OnAdOpening += [request] { ToMainThread(request, [](AdMobAd& a, OpenRequest& r) { a.OnOpenOpening(r); }); };
    ad->OnAdFailedToLoad += [request](const Sdk::AdError& e) {
        ToMainThread(request, [m = e.GetMessage()](AdMobAd& a, OpenRequest& r) { a.OnOpenFailedToLoad(r, m); });
    };
    ad->OnAdFailedToShow += [request](const Sdk::AdError& e) {
        ToMainThread(request, [m = e.GetMessage()](AdMobAd& a, OpenRequest& r) { a.OnOpenFailedToShow(r, m); });
    };
    ad->LoadAd(Sdk::AdRequest());
    const AdType adType = GetAdType(ad->GetResponseInfo(), AdFormat::OpenAd);
    clazzAd->mAdType = adType;
    Report(kSlotRequest, adType.ToString(), clazzAd->mId);
    if (mAdStateListener) mAdStateListener->CallAdRequest(adType, clazzAd->mId, clazzAd->mPosition);
}

void AdMobAd::OnOpenLoaded(OpenRequest& request) {
    AdmobOpenClazzAd& rec = *request.record;
    if (request.answered || !SameObject(request.ad, rec.mOpenAd)) return;
    request.answered = true;
    AdLoadState& state = *mOpenAdLoadState;
    try {
        if (!InList(mOpenIds, &rec)) mOpenIds.push_back(request.record);
        if (mAppHelper) mAppHelper->UploadFirstLoadAdStates(rec.mId, true);
        rec.mLoaded = true;
        rec.mRequesting = false;
        rec.mErrorCount = 0;
        // Time of the load on the same clock as the request stamps, so the age of the ad is Now()
        // minus this value.
        rec.mLoadedTime = Now();
        state.mRequesting = false;
        if (rec.mOpenAd) {
            const AdType adType = GetAdType(rec.mOpenAd->GetResponseInfo(), AdFormat::OpenAd);
            rec.mAdType = adType;
            if (mAdStateListener) mAdStateListener->CallAdLoaded(adType, rec.mId, rec.mPosition);
            Report(kSlotLoaded, adType.ToString(), rec.mId);
            state.mCurrentCachedCount += 1;
        } else {
            Report(kCustomError, "LOAD_OPEN", rec.mId);
        }
        // Reset on success whether or not an ad object was found, so the next scan starts at the
        // first unit.
        state.mCurrentRequestIndex = 0;
        DebugText("AdMob全屏请求成功，重置");
    } catch (...) {
        RecordHandled("AdMobAd.OnOpenLoaded");
        rec.mLoaded = false;
        rec.mRequesting = false;
        state.mRequesting = false;
        state.mCurrentRequestIndex = 0;
    }
}

void AdMobAd::OnOpenFailedToLoad(OpenRequest& request, const std::string& message) {
    AdmobOpenClazzAd& rec = *request.record;
    if (request.answered || !SameObject(request.ad, rec.mOpenAd)) return;
    request.answered = true;
    // A record a rebuild dropped while in flight has no place to come back to: let its ad go.
    if (!InList(mOpenIds, &rec)) Release(rec.mOpenAd);
    AdLoadState& state = *mOpenAdLoadState;
    try {
        if (mAppHelper) mAppHelper->UploadFirstLoadAdStates(rec.mId, false);
        rec.mLoaded = false;
        rec.mRequesting = false;
        state.mRequesting = false;
        if (rec.mOpenAd) {
            const AdType adType = GetAdType(rec.mOpenAd->GetResponseInfo(), AdFormat::OpenAd);
            rec.mAdType = adType;
            if (mAdStateListener) mAdStateListener->CallAdLoadFailed(adType, rec.mId, rec.mPosition, message);
        } else {
            Report(kCustomError, "FAIL_OPEN", rec.mId);
        }
        // A unit that failed is passed over for the rest of the cycle, since DueIndex scans
        // forward from the new index.
        state.mCurrentRequestIndex += 1;
        if (state.mCurrentRequestIndex < static_cast<int>(mOpenIds.size())) {
            DebugText("AdMob开屏请求失败，请求下一个");
            Sdk::MobileAdsEventExecutor::ExecuteInUpdate([self = Ref<AdMobAd>(this)] {
                if (AdMobAd* a = self.get()) a->LoadNewOpen();
            });
        } else {
            state.mRetryCount += 1;
            DebugText("AdMob开屏请求一轮结束");
        }
    } catch (...) {
        RecordHandled("AdMobAd.OnOpenFailedToLoad");
        rec.mLoaded = false;
        rec.mRequesting = false;
        state.mRequesting = false;
    }
}

void AdMobAd::OnOpenOpening(OpenRequest& request) {
    if (request.opened || request.closed) return;
    // Set before the listener runs, so a second opening event is ignored even if the first one
    // ended in an exception.
    request.opened = true;
    AdmobOpenClazzAd& rec = *request.record;
    try {
        const AdType adType = GetAdType(rec.mOpenAd ? rec.mOpenAd->GetResponseInfo() : std::nullopt, AdFormat::OpenAd);
        rec.mAdType = adType;
        ReportOpening(adType, rec.mId, rec.mPosition, "显示_OPEN_AD", "ADSDK_广告位_OPEN_AD", mOpenAdName);
    } catch (...) {
        RecordHandled("AdMobAd.OnOpenOpening");
    }
}

void AdMobAd::OnOpenClosed(OpenRequest& request) {
    if (request.closed) return;
    request.closed = true;
    AdmobOpenClazzAd& rec = *request.record;
    rec.mShowing = false;
    AdLoadState& state = *mOpenAdLoadState;
    // Undoes the increment made by OnOpenLoaded. It follows the `closed` test, so one request
    // lowers the count at most once.
    state.mCurrentCachedCount -= 1;
    state.mCurrentRequestIndex = 0;
    try {
        DebugText("AdMob开屏关闭，重新请求");
        rec.mLoaded = false;
        rec.mRequesting = false;
        const AdType adType = GetAdType(rec.mOpenAd ? rec.mOpenAd->GetResponseInfo() : std::nullopt, AdFormat::OpenAd);
        rec.mAdType = adType;
        if (mAdStateListener) mAdStateListener->CallAdClosed(adType, rec.mId, rec.mPosition);
        Sdk::MobileAdsEventExecutor::ExecuteInUpdate([self = Ref<AdMobAd>(this)] {
            if (AdMobAd* a = self.get()) a->LoadNewOpen();
        });
    } catch (...) {
        RecordHandled("AdMobAd.OnOpenClosed");
        rec.mLoaded = false;
        rec.mRequesting = false;
    }
}

void AdMobAd::OnOpenFailedToShow(OpenRequest& request, const std::string& message) {
    if (request.opened || request.closed) return;
    AdmobOpenClazzAd& rec = *request.record;
    // The record stops being busy but stays loaded, and `closed` is left unset, so the same ad can
    // be tried again.
    rec.mShowing = false;
    try {
        const AdType adType = GetAdType(rec.mOpenAd ? rec.mOpenAd->GetResponseInfo() : std::nullopt, AdFormat::OpenAd);
        rec.mAdType = adType;
        if (mAdStateListener) mAdStateListener->CallAdClosed(adType, rec.mId, rec.mPosition);
        DebugText("显示OPEN AD失败, " + message);
    } catch (...) {
        RecordHandled("AdMobAd.OnOpenFailedToShow");
    }
}

// ---- rewarded interstitial -------------------------------------------------------------------

void AdMobAd::LoadNewRewardFull(const std::shared_ptr<AdmobRewardFullClazzAd>& clazzAd) {
    // Unlike the other formats, there is no ad object to subscribe to yet. The SDK delivers it in
    // the load callback, so the events are attached in OnRewardFullLoadComplete.
    if (!clazzAd || !mRewardFullLoadState) return;
    if (clazzAd->mShowing) return;  // busy until its ad closes
    if (!NetworkReachable()) {
        Report(kNetworkState, "请求RewardFULL", "不可用");
        return;
    }
    Report(kNetworkState, "请求RewardFULL", "可用");
    AdLoadState& state = *mRewardFullLoadState;
    clazzAd->mAdType.reset();
    const std::int64_t t = Now();
    mRewardFullLastRequestTimeMap[clazzAd->mId] = t;
    clazzAd->mRequesting = true;
    state.mRequesting = true;
    clazzAd->mLastRequestTime = t;
    state.mLastRequestTime = t;

    auto request = std::make_shared<RewardFullRequest>();
    request->adapter = this;
    request->record = clazzAd;
    // The latest request of the record; an answer of an older one is dropped.
    mRewardFullRequests[clazzAd.get()] = request;
    // The callback is the request's only owner until the answer (the map above is weak), so it
    // holds it strongly; the SDK releases the callback once it has answered, which keeps the
    // loaded ad (held by the record, held by the request) from owning itself through it.
    Sdk::RewardedInterstitialAd::Load(
        clazzAd->mId, Sdk::AdRequest(),
        [request](std::shared_ptr<Sdk::RewardedInterstitialAd> ad, std::optional<Sdk::AdError> error) {
            // Turns the optional error into plain text that can be carried to the main thread; an
            // empty text stands for "no error".
            std::string text = error ? error->GetMessage() : std::string();
            // Doesn't go through ToMainThread, because the completion handler needs the shared
            // pointer itself to capture it in the ad's events.
            Sdk::MobileAdsEventExecutor::ExecuteInUpdate([request, ad, text] {
                if (AdMobAd* a = request->adapter.get()) a->OnRewardFullLoadComplete(request, ad, text);
            });
        });
    // The type is fixed for this format; no response is looked at to find the network.
    const AdType adType = AdType::AdmobRewardFull;
    clazzAd->mAdType = adType;
    Report(kSlotRequest, adType.ToString(), clazzAd->mId);
    if (mAdStateListener) mAdStateListener->CallAdRequest(adType, clazzAd->mId, clazzAd->mPosition);
}

void AdMobAd::OnRewardFullLoadComplete(const std::shared_ptr<RewardFullRequest>& request,
                                       const std::shared_ptr<Sdk::RewardedInterstitialAd>& ad,
                                       const std::string& error) {
    AdmobRewardFullClazzAd& rec = *request->record;
    auto latest = mRewardFullRequests.find(&rec);
    // The map names the record's latest request, which does the job SameObject does elsewhere. The
    // request keeps its record alive, so the address used as key can't belong to another record
    // while this runs.
    if (request->answered || latest == mRewardFullRequests.end() || latest->second.lock() != request) return;
    request->answered = true;
    AdLoadState& state = *mRewardFullLoadState;
    const AdType adType = AdType::AdmobRewardFull;
    // Success needs both an ad and an empty error text. An error without a message still ends in
    // the failure part, as long as it came without an ad.
    if (ad && error.empty()) {
        rec.mRewardedFullAd = ad;
        // Links the request to its ad. ShowRewardFull compares the two before it passes a reward
        // on through this request.
        request->ad = ad;
        ad->OnAdFailedToPresentFullScreenContent += [request](const Sdk::AdError& e) {
            ToMainThread(request, [m = e.GetMessage()](AdMobAd& a, RewardFullRequest& r) {
                a.OnRewardFullFailedToPresent(r, m);
            });
        };
        ad->OnAdDidPresentFullScreenContent += [request] {
            ToMainThread(request, [](AdMobAd& a, RewardFullRequest& r) { a.OnRewardFullPresented(r); });
        };
        ad->OnAdDidDismissFullScreenContent += [request] {
            ToMainThread(request, [](AdMobAd& a, RewardFullRequest& r) { a.OnRewardFullDismissed(r); });
        };
        ad->OnPaidEvent += [request](const Sdk::AdValueEventArgs& v) {
            ToMainThread(request, [v](AdMobAd& a, RewardFullRequest& r) { a.OnRewardFullPaid(r, v); });
        };
        if (!InList(mRewardFullIds, &rec)) mRewardFullIds.push_back(request->record);
        if (mAppHelper) mAppHelper->UploadFirstLoadAdStates(rec.mId, true);
        rec.mLoaded = true;
        rec.mRewarded = false;
        rec.mRequesting = false;
        rec.mErrorCount = 0;
        if (mAdStateListener) mAdStateListener->CallAdLoaded(adType, rec.mId, rec.mPosition);
        Report(kSlotLoaded, adType.ToString(), rec.mId);
        state.mCurrentCachedCount += 1;
        state.mRequesting = false;
        state.mCurrentRequestIndex = 0;
        DebugText("AdMob激励全屏请求成功，重置");
        return;
    }
    // Drops an ad left from an earlier load, so the record can't combine an old object with a
    // failed request.
    rec.mRewardedFullAd.reset();
    rec.mLoaded = false;
    rec.mRequesting = false;
    if (mAdStateListener) mAdStateListener->CallAdLoadFailed(adType, rec.mId, rec.mPosition, error);
    state.mRequesting = false;
    // Same step as for the other formats: with 2 units, a failure of unit 0 queues unit 1, and a
    // failure of unit 1 closes the cycle and raises the retry count.
    state.mCurrentRequestIndex += 1;
    if (state.mCurrentRequestIndex < static_cast<int>(mRewardFullIds.size())) {
        DebugText("AdMob激励全屏请求失败，请求下一个:" + error);
        Sdk::MobileAdsEventExecutor::ExecuteInUpdate([self = Ref<AdMobAd>(this)] {
            if (AdMobAd* a = self.get()) a->LoadNewRewardFull();
        });
    } else {
        state.mRetryCount += 1;
        DebugText("AdMob激励全屏请求一轮结束");
    }
}

void AdMobAd::OnRewardFullPresented(RewardFullRequest& request) {
    if (request.opened || request.closed) return;
    // From here on a presentation error is logged but no longer treated as the end of the showing.
    request.opened = true;
    AdmobRewardFullClazzAd& rec = *request.record;
    try {
        ReportOpening(AdType::AdmobRewardFull, rec.mId, rec.mPosition, "显示_REWARD_FULL",
                      "ADSDK_广告位_REWARD_FULL_AD", mRewardFullAdName);
    } catch (...) {
        RecordHandled("AdMobAd.OnRewardFullPresented");
    }
}

void AdMobAd::OnRewardFullDismissed(RewardFullRequest& request) {
    if (request.closed) return;
    request.closed = true;
    AdmobRewardFullClazzAd& rec = *request.record;
    // Done before the listeners are called, so a listener that throws can't keep the record busy.
    rec.mShowing = false;
    AdLoadState& state = *mRewardFullLoadState;
    state.mCurrentCachedCount -= 1;
    state.mCurrentRequestIndex = 0;
    try {
        DebugText("AdMob激励全屏关闭，重新请求");
        rec.mLoaded = false;
        rec.mRequesting = false;
        if (mAdStateListener) mAdStateListener->CallAdClosed(AdType::AdmobRewardFull, rec.mId, rec.mPosition);
        // A dismissal without a reward is passed on as a cancel, once per request.
        if (!rec.mRewarded && !request.rewardReported) {
            request.rewardReported = true;
            if (mRewardListener) mRewardListener->CallRewardCancel();
        }
        Sdk::MobileAdsEventExecutor::ExecuteInUpdate([self = Ref<AdMobAd>(this)] {
            if (AdMobAd* a = self.get()) a->LoadNewRewardFull();
        });
    } catch (...) {
        RecordHandled("AdMobAd.OnRewardFullDismissed");
        rec.mLoaded = false;
        rec.mRequesting = false;
    }
}

void AdMobAd::OnRewardFullFailedToPresent(RewardFullRequest& request, const std::string& message) {
    DebugText("显示激励全屏 AD失败, " + message);
    // The showing never started: answer the waiting game with a close and no reward, once.
    if (request.opened || request.closed) return;
    // Keeps a dismissal that arrives later from reporting the end again.
    request.closed = true;
    AdmobRewardFullClazzAd& rec = *request.record;
    rec.mShowing = false;
    if (mAdStateListener) mAdStateListener->CallAdClosed(AdType::AdmobRewardFull, rec.mId, rec.mPosition);
    if (!request.rewardReported) {
        request.rewardReported = true;
        if (mRewardListener) mRewardListener->CallRewardCancel();
    }
}

// Reached through the callback given to Show and not through a subscribed event. A reward after
// the dismissal, or a second one, is dropped.
void AdMobAd::OnRewardFullReward(RewardFullRequest& request) {
    if (request.rewardReported || request.closed) return;
    request.rewardReported = true;
    request.record->mRewarded = true;
    if (mRewardListener) mRewardListener->CallReward();
}

void AdMobAd::OnRewardFullPaid(RewardFullRequest& request, const Sdk::AdValueEventArgs& value) {
    try {
        ReportPaid(request.record->mId, "激励全屏价值:", AdType::AdmobRewardFull, value);
    } catch (...) {
        RecordHandled("AdMobAd.OnRewardFullPaid");
    }
}

// ---- loaded checks ---------------------------------------------------------------------------

bool AdMobAd::IsFullAdLoaded(const AdmobFullClazzAd* c) { return c != nullptr && c->mFullAd && c->mLoaded; }
// Both parts are needed. A failed load leaves an ad object without the flag, and ShowRewardVideo
// clears the flag while the object is still in use.
bool AdMobAd::IsRewardVideoLoaded(const AdmobVideoClazzAd* c) { return c != nullptr && c->mRewardedAd && c->mLoaded; }
bool AdMobAd::IsBannerLoaded(const AdmobBannerClazzAd* c) { return c != nullptr && c->mBannerView && c->mLoaded; }
bool AdMobAd::IsOpenAdLoaded(const AdmobOpenClazzAd* c) { return c != nullptr && c->mOpenAd && c->mLoaded; }
bool AdMobAd::IsRewardFullLoaded(const AdmobRewardFullClazzAd* c) {
    return c != nullptr && c->mRewardedFullAd && c->mLoaded;
}

bool AdMobAd::IsFullAdLoaded() const {
    return std::any_of(mFullIds.begin(), mFullIds.end(), [](const auto& r) { return IsFullAdLoaded(r.get()); });
}
bool AdMobAd::IsRewardVideoLoaded() const {
    // Also demands a running SDK, as the banner and rewarded interstitial checks do: if a later
    // status takes the flag back, this answers false even with a loaded record.
    return mSdkInitSuccess &&
           std::any_of(mVideoIds.begin(), mVideoIds.end(), [](const auto& r) { return IsRewardVideoLoaded(r.get()); });
}
bool AdMobAd::IsBannerLoaded() const {
    return mSdkInitSuccess &&
           std::any_of(mBannerIds.begin(), mBannerIds.end(), [](const auto& r) { return IsBannerLoaded(r.get()); });
}
bool AdMobAd::IsOpenAdLoaded() const {
    return std::any_of(mOpenIds.begin(), mOpenIds.end(), [](const auto& r) { return IsOpenAdLoaded(r.get()); });
}
bool AdMobAd::IsRewardFullLoaded() const {
    return mSdkInitSuccess && std::any_of(mRewardFullIds.begin(), mRewardFullIds.end(),
                                          [](const auto& r) { return IsRewardFullLoaded(r.get()); });
}
bool AdMobAd::IsFullAdLoaded(int position) const {
    // BuildRecords and Rebuild give their records position 0, so for those a different position
    // finds nothing.
    return std::any_of(mFullIds.begin(), mFullIds.end(),
                       [position](const auto& r) { return r->mPosition == position && IsFullAdLoaded(r.get()); });
}

// ---- show calls ------------------------------------------------------------------------------

namespace {
template <class Record, class Check>
std::shared_ptr<Record> FirstLoaded(const std::vector<std::shared_ptr<Record>>& list, Check check) {
    // List order decides, so the unit that comes first in the configuration is shown first.
    for (const auto& r : list)
        if (check(r.get())) return r;
    return nullptr;
}
}  // namespace

// With no loaded ad nothing happens and the listener isn't told, so a caller that waits for a
// close should ask IsFullAdLoaded first.
void AdMobAd::ShowFullAd(const std::string& fullName) {
    if (auto r = FirstLoaded(mFullIds, [](const AdmobFullClazzAd* c) { return IsFullAdLoaded(c); })) ShowFullAd(r, fullName);
}
void AdMobAd::ShowRewardVideo(const std::string& videoName) {
    if (auto r = FirstLoaded(mVideoIds, [](const AdmobVideoClazzAd* c) { return IsRewardVideoLoaded(c); }))
        ShowRewardVideo(r, videoName);
}
void AdMobAd::ShowOpenAd(const std::string& openName) {
    if (auto r = FirstLoaded(mOpenIds, [](const AdmobOpenClazzAd* c) { return IsOpenAdLoaded(c); })) ShowOpenAd(r, openName);
}
void AdMobAd::ShowRewardFull(const std::string& rewardFullName) {
    if (auto r = FirstLoaded(mRewardFullIds, [](const AdmobRewardFullClazzAd* c) { return IsRewardFullLoaded(c); }))
        ShowRewardFull(r, rewardFullName);
}

void AdMobAd::ShowFullAd(const std::shared_ptr<AdmobFullClazzAd>& clazzAd, const std::string& fullName) {
    if (!clazzAd) return;
    try {
        // Stored before Show, because OnFullOpening and OnFullClick read the name later for their
        // reports.
        mFullAdName = fullName;
        // Thrown to reach the catch block below, so a missing ad and a failing Show end the same
        // way: the listener hears a close and the game can go on.
        if (!clazzAd->mFullAd) throw std::logic_error("interstitial record without an ad object");
        // Set before Show, so from this moment neither DueIndex nor the loader replaces the ad. It
        // is cleared when the ad closes or fails to show.
        clazzAd->mShowing = true;
        clazzAd->mFullAd->Show();
    } catch (...) {
        clazzAd->mShowing = false;
        if (mAdStateListener) mAdStateListener->CallAdClosed(AdType::AdmobFull, clazzAd->mId, clazzAd->mPosition);
    }
}

void AdMobAd::ShowRewardVideo(const std::shared_ptr<AdmobVideoClazzAd>& clazzAd, const std::string& videoName) {
    if (!clazzAd) return;
    try {
        mVideoAdName = videoName;
        // The ad can be used once, so it stops counting as loaded before it is shown and a second
        // show call can't pick it.
        clazzAd->mLoaded = false;
        if (!clazzAd->mRewardedAd) throw std::logic_error("rewarded record without an ad object");
        clazzAd->mShowing = true;
        clazzAd->mRewardedAd->Show();
    } catch (...) {
        // Makes the record available again; otherwise the loader would treat it as busy for good,
        // since no close event follows a show that didn't start.
        clazzAd->mShowing = false;
        if (mAdStateListener)
            mAdStateListener->CallAdClosed(AdType::AdmobRewardVideo, clazzAd->mId, clazzAd->mPosition);
    }
}

void AdMobAd::ShowOpenAd(const std::shared_ptr<AdmobOpenClazzAd>& clazzAd, const std::string& openName) {
    if (!clazzAd) return;
    try {
        // OnOpenOpening builds its placement report from this name, so it is replaced with each
        // show.
        mOpenAdName = openName;
        if (!clazzAd->mOpenAd) throw std::logic_error("app-open record without an ad object");
        clazzAd->mShowing = true;
        clazzAd->mOpenAd->Show();
    } catch (...) {
        // The caller gets no exception. The close sent to the listener is its sign that the
        // showing is over.
        clazzAd->mShowing = false;
        if (mAdStateListener) mAdStateListener->CallAdClosed(AdType::AdmobOpenAd, clazzAd->mId, clazzAd->mPosition);
    }
}

void AdMobAd::ShowRewardFull(const std::shared_ptr<AdmobRewardFullClazzAd>& clazzAd,
                             const std::string& rewardFullName) {
    if (!clazzAd) return;
    try {
        mRewardFullAdName = rewardFullName;
        clazzAd->mLoaded = false;
        if (!clazzAd->mRewardedFullAd) throw std::logic_error("rewarded interstitial record without an ad object");
        // The reward goes to the closure of the request that brought this ad.
        auto latest = mRewardFullRequests.find(clazzAd.get());
        // lock() gives null if the request has ended in the meantime; the ad is then shown without
        // a closure to receive the reward.
        std::shared_ptr<RewardFullRequest> request =
            latest != mRewardFullRequests.end() ? latest->second.lock() : nullptr;
        // The map may already name a newer request. Its ad differs from the one on the record, so
        // it is dropped here and a reward isn't credited to the wrong load.
        if (request && !SameObject(request->ad, clazzAd->mRewardedFullAd)) request.reset();
        clazzAd->mShowing = true;
        clazzAd->mRewardedFullAd->Show([request](const Sdk::Reward&) {
            // The reward may arrive on another thread, so it takes the same way to the main thread
            // as the other events.
            if (request) ToMainThread(request, [](AdMobAd& a, RewardFullRequest& r) { a.OnRewardFullReward(r); });
        });
    } catch (...) {
        clazzAd->mShowing = false;
        if (mAdStateListener)
            mAdStateListener->CallAdClosed(AdType::AdmobRewardFull, clazzAd->mId, clazzAd->mPosition);
    }
}

}  // namespace VelomarkAds
