// The adapter as a whole: construction and destruction, the first-frame start-up, the SDK's
// initialisation, the global request configuration and the per-format switches.

#include <cstdlib>
#include <exception>
#include <string>

#include "adsdk/admob/AdMobAd.h"
#include "adsdk/admob/AdMobAdInternal.h"
#include "adsdk/config/AdConfig.h"
#include "adsdk/utils/NativeUtil.h"
#include "platform/ads/InitializationStatus.h"
#include "platform/ads/MobileAds.h"
#include "platform/ads/PartnerAdSettings.h"
#include "platform/ads/RequestConfiguration.h"
#include "platform/crash/CrashReporting.h"

namespace VelomarkAds {

namespace Sdk = SandboxAds;
using admob_detail::Now;

namespace admob_detail {

// Must be called from inside a catch block: the bare throw raises the current exception again so
// that its type can be sorted here, and with none active it would end the process through
// std::terminate.
void RecordHandled(const char* where) {
    try {
        throw;
    } catch (const std::exception& e) {
        CrashReporting::RecordException(e, where);
    } catch (...) {
        CrashReporting::RecordException(HandledException{"unknown", "non-standard exception", where});
    }
}

void RecordHandled(const AdFormatRow& row, const char* phase) {
    // The joined string is a temporary that lives until the end of this statement, so the pointer
    // from c_str() stays valid for the whole call. The caller's exception is still the current one
    // in the nested call.
    RecordHandled((std::string("AdMobAd.On") + row.tag + phase).c_str());
}

}  // namespace admob_detail

const char* ToString(AdUnitState state) {
    switch (state) {
        case AdUnitState::Idle: return "idle";
        case AdUnitState::Requesting: return "requesting";
        case AdUnitState::Loaded: return "loaded";
        case AdUnitState::Showing: return "showing";
    }
    // Reached only by a value outside the four enumerators. The switch has no default, so
    // compilers can warn when a new state is not handled.
    return "idle";
}

AdMobAd::AdMobAd() = default;

AdMobAd::~AdMobAd() {
    // Break the record -> ad -> handler -> request -> record cycles of the lists and of the
    // records kept aside.
    for (const AdFormatRow* row : kBuildOrder) {
        for (std::size_t i = 0; i < row->port->size(*this); ++i)
            row->port->release(*row->port->at(*this, i), IdleCleanup::KeepAd);
    }
    // lock() gives null for a record that is already destroyed, which is then skipped. Otherwise
    // the local pointer keeps the record alive until its release returns.
    for (const AsideRecord& aside : mAsideRecords) {
        if (auto record = aside.record.lock()) aside.row->port->release(*record, IdleCleanup::KeepAd);
    }
}

// Unlike Update(), this does not check whether the load states exist, so each call with a helper
// replaces them and forgets the request times.
void AdMobAd::Start() {
    if (mAppHelper != nullptr) StartUp();
}

void AdMobAd::Update() {
    // The helper normally wires itself before the first frame; a late helper starts us here.
    if (!mFullAdLoadState && mAppHelper != nullptr) StartUp();
}

void AdMobAd::StartUp() {
    // Also marks the start-up as done for Update(). Load() and RequestUnit() return while a
    // format's load state is null, so nothing is requested before this point.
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
    if (config != nullptr) BuildLists(*config);
    // A repeated start-up with the SDK ready renews the load states and lists but leaves the
    // request configuration and the SDK alone.
    if (mSdkInitSuccess) return;
    // Applied before InitSdk() so that the test devices and child-directed settings are in place
    // before any request. Without a configuration this is skipped, yet initialisation still goes
    // ahead.
    if (config != nullptr) SetAdAttributes(*config);
    mMonoInitSuccess = true;
    InitSdk();
}

void AdMobAd::InitSdk() {
    if (!mMonoInitSuccess || mSdkInitSuccess) return;
    const std::int64_t now = Now();
    // Completion arrives later, so mSdkInitSuccess alone would not stop a second attempt
    // meanwhile; the time stamp does. The distance is absolute, so a clock set back by at least
    // the guard does not block a new attempt.
    if (std::llabs(now - mLastInitTime) < InitGuardMillis) return;
    mLastInitTime = now;
    Sdk::MobileAds::SetIosAppPauseOnBackground(true);
    Report("ADSDK_广告网络状态", "初始化SDK", NetworkReachable() ? "可用" : "不可用");
    // Both callbacks share this one reference. It is resolved only in the queued main-thread step,
    // where a null result means the adapter is gone and the report is dropped.
    auto holder = std::make_shared<Ref<AdMobAd>>(this);
    Sdk::MobileAds::Initialize([holder](const Sdk::InitializationStatus& status) {
        // The report may come on the SDK thread; mSdkInitSuccess is read on the main thread.
        Sdk::MobileAdsEventExecutor::ExecuteInUpdate([holder, status] {
            if (AdMobAd* adapter = holder->get()) adapter->OnInitializationComplete(status);
        });
    });
}

void AdMobAd::OnInitializationComplete(const Sdk::InitializationStatus& status) {
    for (const auto& [className, adapterStatus] : status.GetAdapterStatusMap()) {
        std::string shortName = className;
        // Keeps the part after the last dot: "a.b.MobileAds" with latency 120 and description "ok"
        // is reported as "MobileAds_120_ok". A name that ends in a dot stays whole.
        if (auto dot = className.rfind('.'); dot != std::string::npos) {
            std::string last = className.substr(dot + 1);
            if (!last.empty()) shortName = last;
        }
        const std::string label = shortName + "_" + std::to_string(adapterStatus.latency) + "_" +
                                  adapterStatus.description;
        // Only marker entries move mSdkInitSuccess, which Load() requires. With several markers
        // the last one visited decides; with none the flag keeps its value.
        const bool marker = className.find("MobileAds") != std::string::npos ||
                            className.find("ExampleClass") != std::string::npos;
        if (adapterStatus.state == Sdk::AdapterState::NotReady) {
            DebugText("Adapter: " + className + " not ready.");
            if (marker) mSdkInitSuccess = false;
            Report("ADSDK_广告初始化状态", "NotReady", label);
        } else {
            DebugText("Adapter: " + className + " is initialized.");
            if (marker) mSdkInitSuccess = true;
            Report("ADSDK_广告初始化状态", "Ready", label);
        }
    }
}

void AdMobAd::SetAdAttributes(const AdConfig& adConfig) {
    Sdk::RequestConfiguration::Builder builder;
    std::vector<std::string> admobDevices;
    std::vector<std::string> facebookDevices;
    if (mAppHelper != nullptr) {
        admobDevices = mAppHelper->GetTestDeviceIds(AdNetwork::Admob);
        facebookDevices = mAppHelper->GetTestDeviceIds(AdNetwork::Facebook);
    }
    if (!admobDevices.empty()) builder.SetTestDeviceIds(admobDevices);
    // A missing control block or any value other than 1 leaves both the child-directed tag and the
    // content rating unset.
    if (adConfig.mAdCtrl && adConfig.mAdCtrl->adForChildrenEnable == 1) {
        builder.SetTagForChildDirectedTreatment(Sdk::TagForChildDirectedTreatment::True);
        builder.SetMaxAdContentRating(Sdk::MaxAdContentRating::G);
    }
    Sdk::MobileAds::SetRequestConfiguration(builder.Build());
    for (const std::string& id : facebookDevices) Sdk::PartnerAdSettings::AddTestDevice(id);
}

void AdMobAd::SetAllPlacementEnable(const AdConfig& adConfig) {
    // A format is on only when its block exists, exe is exactly 1 and admob is positive: exe 1
    // with admob 0 is off. Load() checks the resulting flag on each call, while RequestUnit() does
    // not.
    auto on = [](const auto& ctrl) { return ctrl.has_value() && ctrl->exe == 1 && ctrl->admob > 0; };
    mEnableBanner = on(adConfig.mBannerCtrl);
    mEnableFull = on(adConfig.mNgsCtrl);
    mEnableVideo = on(adConfig.mVideoCtrl);
    mEnableOpenAd = on(adConfig.mOpenAdsCtrl);
    mEnableRewardFull = on(adConfig.mRewardFullCtrl);
}

void AdMobAd::DebugText(const std::string& text) {
    if (mAppHelper != nullptr) mAppHelper->AdapterDebugLog(text);
}

void AdMobAd::Report(const std::string& category, const std::string& action, const std::string& label) {
    if (mAppHelper != nullptr) mAppHelper->AdapterLogEvent(category, action, label);
}

bool AdMobAd::NetworkReachable() const { return NativeUtil::IsNetWorkReach(); }

// ---- the one state change ----------------------------------------------------------------------

void AdMobAd::ChangeState(const AdFormatRow& row, AdUnitRecord& record, AdUnitState state) {
    // Moving from Loaded to Showing keeps the ad counted. With two counted ads, closing one lowers
    // the count to 1, and a second change to Idle leaves it there because mCounted is already
    // false.
    const bool holdsAd = state == AdUnitState::Loaded || state == AdUnitState::Showing;
    if (record.mCounted && !holdsAd) {
        // The counted ad is gone (closed, failed to show, replaced by a new request or dropped):
        // room for the next load.
        record.mCounted = false;
        if (AdLoadState* loadState = (this->*row.loadState).get()) loadState->mCurrentCachedCount -= 1;
    }
    record.SetState(state);
}

void AdMobAd::Count(const AdFormatRow& row, AdUnitRecord& record) {
    // Makes repeated calls harmless. Counting is kept apart from ChangeState() because a record
    // can be Loaded without counting, such as a banner that refreshes on screen.
    if (record.mCounted) return;
    record.mCounted = true;
    if (AdLoadState* loadState = (this->*row.loadState).get()) loadState->mCurrentCachedCount += 1;
}

// Compares addresses. RequestUnit() overwrites mLatestRequest, so an older request no longer
// matches, and an expired pointer gives null, which equals no request.
bool AdMobAd::IsLatest(const AdUnitRequest& request) { return request.record->mLatestRequest.lock().get() == &request; }

AdType AdMobAd::TypeOf(const AdFormatRow& row, const AdUnitRecord& record) const {
    // Formats with a fixed type need no response; for the others the type is derived from the
    // record's current response, so it can differ between request and load.
    if (row.fixedType != nullptr) return *row.fixedType;
    return GetAdType(record.AdResponse(), row.format);
}

}  // namespace VelomarkAds
