// The waterfall, written once for the five formats: the loader, the request of one unit, and the
// handling of a load's success and failure. What differs between the formats comes from their row
// of the format table.

#include <algorithm>
#include <cmath>
#include <string>

#include "adsdk/admob/AdMobAd.h"
#include "adsdk/admob/AdMobAdInternal.h"
#include "adsdk/config/AdConfig.h"

namespace VelomarkAds {

namespace Sdk = SandboxAds;
using admob_detail::Elapsed;
using admob_detail::Millis32;
using admob_detail::Now;
using admob_detail::RecordHandled;

namespace {

constexpr const char* kNetworkState = "ADSDK_广告网络状态";
constexpr const char* kSlotRequest = "ADSDK_广告位_请求";
constexpr const char* kSlotLoaded = "ADSDK_广告位_加载成功";
constexpr const char* kCustomError = "ADSDK_广告自定义错误";

}  // namespace

// ---- loaders -----------------------------------------------------------------------------------

void AdMobAd::LoadNewFullAd() { Load(kFullRow); }
void AdMobAd::LoadNewRewardVideo() { Load(kVideoRow); }
void AdMobAd::LoadNewBanner() { Load(kBannerRow); }
void AdMobAd::LoadNewOpen() { Load(kOpenRow); }
void AdMobAd::LoadNewRewardFull() { Load(kRewardFullRow); }

void AdMobAd::LoadNewFullAd(const std::shared_ptr<AdmobFullClazzAd>& clazzAd) { RequestUnit(kFullRow, clazzAd); }
void AdMobAd::LoadNewRewardVideo(const std::shared_ptr<AdmobVideoClazzAd>& clazzAd) { RequestUnit(kVideoRow, clazzAd); }
void AdMobAd::LoadNewBanner(const std::shared_ptr<AdmobBannerClazzAd>& clazzAd) { RequestUnit(kBannerRow, clazzAd); }
void AdMobAd::LoadNewOpenAd(const std::shared_ptr<AdmobOpenClazzAd>& clazzAd) { RequestUnit(kOpenRow, clazzAd); }
void AdMobAd::LoadNewRewardFull(const std::shared_ptr<AdmobRewardFullClazzAd>& clazzAd) {
    RequestUnit(kRewardFullRow, clazzAd);
}

// Issues at most one request: the first unit from the remembered index that may be requested.
void AdMobAd::Load(const AdFormatRow& row) {
    AdLoadState* statePtr = (this->*row.loadState).get();
    const AdFormatPort& port = *row.port;
    const std::size_t size = port.size(*this);
    if (statePtr == nullptr || !mSdkInitSuccess || !(this->*row.enabled) || size == 0 || mAppHelper == nullptr ||
        mAppHelper->GetIsPaused())
        return;
    const AdConfig* config = mAppHelper->GetAdMobConfig();
    if (config == nullptr) return;
    const std::optional<LoadSettings> settings = row.settings(*config);
    if (!settings) return;
    const LoadSettings& ctrl = *settings;
    AdLoadState& state = *statePtr;
    const int count = static_cast<int>(size);

    // End of a cycle: wait out the pause, then start again from the top.
    if (state.mCurrentRequestIndex >= count) {
        if (Elapsed() - state.mLastLoopTime < Millis32(ctrl.adLoopIntervalTime)) return;
        DebugText(row.cycleRestartText);
        state.mCurrentRequestIndex = 0;
    }
    // A request in flight: wait for it until it times out, then move on (no cycle counted).
    const std::int32_t timeout = Millis32(ctrl.adRequestTimeOut);
    if (state.mRequesting) {
        if (Elapsed() - state.mLastRequestTime < timeout) return;
        DebugText(row.timeoutText);
        state.mCurrentRequestIndex = (state.mCurrentRequestIndex + 1) % count;
    }
    if (state.mCurrentCachedCount >= ctrl.adMaxCacheCount) return;
    if (row.retryStopsAfterExceeding ? state.mRetryCount > ctrl.adRetryCount : state.mRetryCount >= ctrl.adRetryCount)
        return;

    const std::int64_t now = Elapsed();
    const float minInterval = static_cast<float>(Millis32(ctrl.adRequestMinInterval));
    const auto& times = this->*row.lastRequestTimes;
    for (int i = std::max(state.mCurrentRequestIndex, 0); i < count; ++i) {
        const AdUnitRecord& record = *port.at(*this, static_cast<std::size_t>(i));
        // Loaded, or on screen (a new load would replace the ad there, which would then leave
        // without its close).
        if (record.IsLoaded() || record.IsShowing()) continue;
        if (record.IsRequesting() && now - record.mLastRequestTime < timeout) continue;
        if (record.mId.empty()) continue;
        if (auto it = times.find(record.mId); it != times.end()) {
            if (std::fabs(static_cast<float>(it->second - now)) < minInterval) continue;
        }
        if (row.beforeRequestText != nullptr) DebugText(row.beforeRequestText + std::to_string(i));
        RequestUnit(row, port.shared(*this, static_cast<std::size_t>(i)));
        state.mCurrentRequestIndex = i;
        if (i >= count - 1) state.mLastLoopTime = now;
        return;
    }
}

void AdMobAd::RequestUnit(const AdFormatRow& row, const std::shared_ptr<AdUnitRecord>& record) {
    AdLoadState* state = (this->*row.loadState).get();
    if (!record || state == nullptr) return;
    if (record->IsShowing()) return;  // busy until its ad closes
    if (!NetworkReachable()) {
        Report(kNetworkState, row.networkAction, "不可用");
        return;
    }
    Report(kNetworkState, row.networkAction, "可用");
    record->mAdType.reset();
    const std::int64_t t = Elapsed();
    (this->*row.lastRequestTimes)[record->mId] = t;
    ChangeState(row, *record, AdUnitState::Requesting);
    state->mRequesting = true;
    record->mLastRequestTime = t;
    state->mLastRequestTime = t;

    auto request = std::make_shared<AdUnitRequest>();
    request->adapter = this;
    request->row = &row;
    request->record = record;
    record->mLatestRequest = request;  // an answer of an older request is dropped
    row.port->load(*this, request);
}

// After the SDK's load call: the type of the response so far, the request report, the listener.
void AdMobAd::ReportRequest(AdUnitRequest& request) {
    AdUnitRecord& record = *request.record;
    const AdType adType = TypeOf(*request.row, record);
    record.mAdType = adType;
    Report(kSlotRequest, adType.ToString(), record.mId);
    if (mAdStateListener) mAdStateListener->CallAdRequest(adType, record.mId, record.mPosition);
}

void AdMobAd::DispatchLoad(const AdFormatRow& row) {
    Sdk::MobileAdsEventExecutor::ExecuteInUpdate([self = Ref<AdMobAd>(this), &row] {
        if (AdMobAd* adapter = self.get()) adapter->Load(row);
    });
}

// ---- load outcomes -----------------------------------------------------------------------------

void AdMobAd::OnAdLoaded(AdUnitRequest& request) {
    const AdFormatRow& row = *request.row;
    AdUnitRecord& record = *request.record;
    // A request answers once, and only while it is the record's latest.
    if (!IsLatest(request)) return;
    if (request.answered) {
        // A banner view refreshes itself: only the on-screen case is reported.
        if (&row == &kBannerRow && !record.IsRequesting() && mAppHelper && !mAppHelper->GetIsPaused() &&
            static_cast<AdmobBannerClazzAd&>(record).mIsShowing)
            DebugText("Banner: 当前显示Banner刷新成功：" + record.mId);
        return;
    }
    request.answered = true;
    AdLoadState& state = *(this->*row.loadState);
    try {
        if (!InList(row, record)) row.port->append(*this, request.record);
        if (mAppHelper) mAppHelper->UploadFirstLoadAdStates(record.mId, true);
        ChangeState(row, record, AdUnitState::Loaded);
        record.mClicked = false;
        record.mRewarded = false;
        record.mErrorCount = 0;
        if (row.stampsLoadedTime) record.mLoadedTime = Now();
        state.mRequesting = false;
        if (record.HasAd() || row.fixedType != nullptr) {
            const AdType adType = TypeOf(row, record);
            if (row.fixedType == nullptr) record.mAdType = adType;
            if (mAdStateListener) mAdStateListener->CallAdLoaded(adType, record.mId, record.mPosition);
            Report(kSlotLoaded, adType.ToString(), record.mId);
            if (&row != &kBannerRow) Count(row, record);
        } else {
            if (row.customLoadError != nullptr) Report(kCustomError, row.customLoadError, record.mId);
            state.mCurrentRequestIndex = 0;
        }
        if (&row == &kBannerRow) OnBannerArrived(record);
        if (row.successResetsIndex) state.mCurrentRequestIndex = 0;
        DebugText(row.successText);
    } catch (...) {
        RecordHandled(row, "Loaded");
        ChangeState(row, record, AdUnitState::Idle);
        record.mClicked = false;
        record.mRewarded = false;
        state.mRequesting = false;
        if (row.failedLoadHandlerResetsIndex) state.mCurrentRequestIndex = 0;
    }
}

// A new banner, as the helper sees the screen: left visible only when it refreshes the banner on
// screen or when the helper wants one and none with an ad is up; counted unless it refreshes.
void AdMobAd::OnBannerArrived(AdUnitRecord& record) {
    auto& banner = static_cast<AdmobBannerClazzAd&>(record);
    const bool paused = mAppHelper != nullptr && mAppHelper->GetIsPaused();
    if (!paused && banner.mIsShowing) {
        DebugText("Banner: 当前显示Banner刷新成功：" + banner.mId);
        return;
    }
    if (mAppHelper == nullptr) return;
    const bool callShowing = mAppHelper->GetBannerCallShowing();
    if (!callShowing || mAppHelper->IsBannerShowingWithAd()) {
        DebugText(std::string("Banner: mAppHelper.mBannerCallShowing ") + (callShowing ? "True" : "False") +
                  " ---- mAppHelper.IsBannerShowing() " + (mAppHelper->IsBannerShowing() ? "True" : "False"));
        if (banner.mBannerView) banner.mBannerView->Hide();
        if (callShowing) {
            Sdk::MobileAdsEventExecutor::ExecuteInUpdate([self = Ref<AdMobAd>(this)] {
                if (AdMobAd* a = self.get(); a && a->mAppHelper) a->mAppHelper->ShowBannerWithoutPosition();
            });
        }
    }
    if (banner.mBannerView) {
        Count(kBannerRow, banner);
        DebugText("Banner: 没有显示Banner请求成功：" + banner.mId);
    }
}

void AdMobAd::OnAdFailedToLoad(AdUnitRequest& request, const std::string& message) {
    const AdFormatRow& row = *request.row;
    AdUnitRecord& record = *request.record;
    if (request.answered || !IsLatest(request)) return;
    request.answered = true;
    AdLoadState& state = *(this->*row.loadState);
    try {
        if (row.reportsFirstLoadFailure && mAppHelper) mAppHelper->UploadFirstLoadAdStates(record.mId, false);
        ChangeState(row, record, AdUnitState::Idle);
        record.mLastErrorMsg = message;
        state.mRequesting = false;
        if (row.failureRaisesIndexFirst) state.mCurrentRequestIndex += 1;
        if (record.HasAd() || row.fixedType != nullptr) {
            const AdType adType = TypeOf(row, record);
            if (row.fixedType == nullptr) record.mAdType = adType;
            if (mAdStateListener) mAdStateListener->CallAdLoadFailed(adType, record.mId, record.mPosition, message);
        } else if (row.customFailError != nullptr) {
            Report(kCustomError, row.customFailError, record.mId);
        }
        if (!row.failureRaisesIndexFirst) state.mCurrentRequestIndex += 1;
        if (state.mCurrentRequestIndex < static_cast<int>(row.port->size(*this))) {
            DebugText(row.failNextAddsMessage ? row.failNextText + message : std::string(row.failNextText));
            DispatchLoad(row);
        } else {
            state.mRetryCount += 1;
            DebugText(row.cycleEndText);
        }
        if (&row == &kBannerRow) DebugText("Banner: 没有显示Banner请求失败：" + record.mId + " 原因：" + message);
    } catch (...) {
        RecordHandled(row, "FailedToLoad");
        ChangeState(row, record, AdUnitState::Idle);
        state.mRequesting = false;
    }
    // A record a rebuild dropped while in flight has no place to come back to: let its ad go.
    if (!InList(row, record)) ReleaseRecord(row, record);
}

// ---- banner taken for display ------------------------------------------------------------------

void AdMobAd::LoadNewBannerWhenBannerShow(const std::shared_ptr<AdmobBannerClazzAd>& newClazzAd) {
    if (!mBannerIds.empty() && mBannerLoadState) {
        mBannerLoadState->mCurrentCachedCount -= 1;
        if (mBannerLoadState->mCurrentCachedCount < 0) mBannerLoadState->mCurrentCachedCount = 0;
    }
    if (newClazzAd) {
        // Uncounted above already; the record goes back to the waterfall.
        newClazzAd->mCounted = false;
        ChangeState(kBannerRow, *newClazzAd, AdUnitState::Idle);
        LoadNewBanner();
    }
}

}  // namespace VelomarkAds
