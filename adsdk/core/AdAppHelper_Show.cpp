// Show policy of full-screen and rewarded ads: interval and daily cap, the recommended-app
// fallback, readiness checks and chance counting.

#include <exception>
#include <string>

#include "adsdk/api/AdSdkConst.h"
#include "adsdk/core/AdAppHelper.h"
#include "adsdk/core/AdAppHelperInternal.h"
#include "adsdk/utils/NativeUtil.h"
#include "adsdk/utils/TimeUtil.h"

namespace VelomarkAds {

using helper_detail::AnswerStored;
using helper_detail::Supersede;

namespace {

constexpr const char* kCallShow = "调用显示";
constexpr const char* kReady = "广告准备好";
constexpr const char* kNotReady = "广告没有准备好";
constexpr const char* kChanceAction = "机会数";

// The show steps use the ads network only when the filter includes it; All always does.
bool PassesAdmobFilter(const AdNetwork& adNetwork) { return (adNetwork.mValue & AdNetwork::AdmobValue) != 0; }

}  // namespace

// Interstitial policy: overlap guard, daily cap, minimum interval (milliseconds).
bool AdAppHelper::AllowShowFullAd(bool reportChance) {
    DebugLog("判断是否允许显示全屏广告");
    const AdConfig::AdCountCtl ctl = mAdConfig.mAdCountCtl.value_or(AdConfig::AdCountCtl{});
    const bool paced = ctl.exe == 1;
    const std::int64_t elapsed = TimeUtil::GetCurrentTimeInMills() - mLastShowFullTime;
    const bool underInterval = elapsed < static_cast<std::int64_t>(ctl.fullAdInterval);

    if (mFullAdShowing || mFullAdShowPending) {
        if (paced && underInterval) {
            DebugLog("当前正在有广告显示中");
            return false;
        }
        // A show that never reported its close is taken as finished.
        mFullAdShowing = false;
        mFullAdShowPending = false;
    }

    std::string reason;
    if (paced && ctl.lastFullShowCount >= ctl.fullAdCount) {
        reason = "超过最大次数";
    } else if (paced && underInterval) {
        reason = "小于两个全屏时间间隔" + std::to_string(ctl.fullAdInterval / 1000);
    } else {
        if (reportChance) LogEvent("全屏广告机会数", "全屏广告机会数");
        DebugLog("允许显示全屏广告");
        return true;
    }
    LogEvent(AdSdkConst::CategoryADPosition, "全屏广告不展示原因", reason);
    return false;
}

bool AdAppHelper::AllowRecommendAd() const {
    const AdConfig::AdCountCtl ctl = mAdConfig.mAdCountCtl.value_or(AdConfig::AdCountCtl{});
    if (ctl.exe != 1) return true;
    return TimeUtil::GetCurrentTimeInMills() - mLastShowRecommendFullTime >= ctl.recommendAdInterval;
}

bool AdAppHelper::IsRecommendAdLoaded() const { return mRecommendAd && mRecommendAd->IsFullAdLoaded(); }

bool AdAppHelper::FullScreenAdUp() const { return mAdMobAd && mAdMobAd->IsFullScreenAdShowing(); }

void AdAppHelper::ReportReadiness(const char* category, const AdReport* adReport, bool loaded) {
    if (adReport == nullptr) return;
    if (loaded && adReport->reportReady) {
        LogEvent(category, kCallShow, adReport->reportName);
        LogEvent(category, kReady, adReport->reportName);
    } else if (!loaded && adReport->reportNotReady) {
        LogEvent(category, kCallShow, adReport->reportName);
        LogEvent(category, kNotReady, adReport->reportName);
    }
}

bool AdAppHelper::IsFullAdLoaded(const AdReport* adReport) {
    if (!mIsInited || !AllowShowFullAd(true)) return false;
    const bool loaded = mAdMobAd && mAdMobAd->IsFullAdLoaded();
    ReportReadiness(AdSdkConst::CategoryADFull, adReport, loaded);
    return loaded;
}

bool AdAppHelper::IsRewardVideoLoaded(const AdReport* adReport) {
    if (!mIsInited) return false;
    const bool loaded = mAdMobAd && mAdMobAd->IsRewardVideoLoaded();
    ReportReadiness(AdSdkConst::CategoryADVideo, adReport, loaded);
    return loaded;
}

bool AdAppHelper::IsRewardFullLoaded(const AdReport* adReport) {
    if (!mIsInited) return false;
    const bool loaded = mAdMobAd && mAdMobAd->IsRewardFullLoaded();
    ReportReadiness(AdSdkConst::CategoryADRewardFull, adReport, loaded);
    return loaded;
}

bool AdAppHelper::IsCustomLoaded() const {
    if (!mIsInited || IsAdSilent()) return false;
    return mRecommendAd && mRecommendAd->IsCustomLoaded();
}

void AdAppHelper::ShowCustomRecommendBean(const std::string& posName,
                                          std::function<void(const AdConfig::RecommendBean&)> action) {
    if (mRecommendAd) mRecommendAd->ShowCustomAd(posName, std::move(action));
}

void AdAppHelper::ClickCustomRecommendBean(const std::string& posName, const AdConfig::RecommendBean& recommendBean) {
    if (mRecommendAd) mRecommendAd->ClickCustomAd(posName, recommendBean);
}

// ---- interstitial ---------------------------------------------------------------------------

void AdAppHelper::ShowFullAd(const std::string& fullName, BoolCallback callBack) {
    callBack = helper_detail::HandIn(std::move(callBack));
    const bool ready = IsFullAdLoaded(nullptr) ||
                       (AllowShowFullAd(false) && AllowRecommendAd() && IsRecommendAdLoaded());
    // While a full-screen ad is up nothing else can be shown: the request is answered at once
    // and the one waiting for that ad keeps waiting for its close.
    if (ready && !FullScreenAdUp()) {
        // A request still waiting for an earlier show is answered, so that every game callback
        // is called exactly once; the new one takes its place.
        Supersede(mShowFullAdCallback, std::move(callBack), false, [&] { ShowFullAd(AdNetwork::All, fullName); });
        return;
    }
    LogEvent(AdSdkConst::CategoryADFull, kCallShow, fullName);
    LogEvent(AdSdkConst::CategoryADFull, kNotReady, fullName);
    if (callBack) callBack(false);
}

void AdAppHelper::ShowFullAd(const AdNetwork& adNetwork, const std::string& fullName) {
    if (!mIsInited) {
        AnswerStored(mShowFullAdCallback, false);
        return;
    }
    if (!AllowShowFullAd(false)) {
        // Refused between the check and the show: nothing will answer the stored callback.
        AnswerStored(mShowFullAdCallback, false);
        return;
    }
    LogEvent(AdSdkConst::CategoryADFull, kCallShow, fullName);
    mAdStatisticsBean->mFullAdRequest += 1;
    LogEvent(AdSdkConst::CategoryADTotalChance, kChanceAction);
    SaveAdStatistics();

    if (mAdMobAd && mAdMobAd->IsFullAdLoaded() && PassesAdmobFilter(adNetwork)) {
        LogEvent(AdSdkConst::CategoryADFull, kReady, fullName);
        mFullAdShowPending = true;
        mAdMobAd->ShowFullAd(fullName);
        return;
    }
    if (IsRecommendAdLoaded()) {
        mFullAdShowPending = true;
        mRecommendAd->ShowFullAd(fullName);
    } else {
        AnswerStored(mShowFullAdCallback, false);
    }
    LogEvent(AdSdkConst::CategoryADFull, kNotReady, fullName);
}

// ---- rewarded video and rewarded interstitial ----------------------------------------------

// What differs between the two rewarded formats.
struct AdAppHelper::RewardedKind {
    const char* category;
    std::int32_t AdStatisticsBean::*requestCounter;
    bool (IAdNetworkPort::*isLoaded)() const;
    void (IAdNetworkPort::*show)(const std::string&);
    RewardCallback AdAppHelper::*callback;
};

const AdAppHelper::RewardedKind AdAppHelper::kRewardVideo{
    AdSdkConst::CategoryADVideo, &AdStatisticsBean::mRewardVideoAdRequest, &IAdNetworkPort::IsRewardVideoLoaded,
    &IAdNetworkPort::ShowRewardVideo, &AdAppHelper::mShowVideoAdCallback};
const AdAppHelper::RewardedKind AdAppHelper::kRewardFull{
    AdSdkConst::CategoryADRewardFull, &AdStatisticsBean::mRewardFullAdRequest, &IAdNetworkPort::IsRewardFullLoaded,
    &IAdNetworkPort::ShowRewardFull, &AdAppHelper::mShowRewardFullAdCallback};

void AdAppHelper::RequestRewarded(const RewardedKind& kind, bool loaded, const std::string& name,
                                  RewardCallback callBack) {
    if (loaded && !FullScreenAdUp()) {
        // An earlier request whose ad has not ended yet loses its outcome to this one; it is
        // answered as cancelled so that it does not wait forever.
        Supersede(this->*kind.callback, std::move(callBack), RewardResultType::CancelReward,
                  [&] { ShowRewarded(kind, AdNetwork::All, name); });
        return;
    }
    LogEvent(kind.category, kCallShow, name);
    LogEvent(kind.category, kNotReady, name);
    if (callBack) callBack(RewardResultType::NotAvailable);
}

void AdAppHelper::ShowRewarded(const RewardedKind& kind, const AdNetwork& adNetwork, const std::string& name) {
    if (!mIsInited) return;
    LogEvent(kind.category, kCallShow, name);
    (*mAdStatisticsBean).*kind.requestCounter += 1;
    LogEvent(AdSdkConst::CategoryADTotalChance, kChanceAction);
    SaveAdStatistics();
    if (mAdMobAd && ((*mAdMobAd).*kind.isLoaded)() && PassesAdmobFilter(adNetwork)) {
        LogEvent(kind.category, kReady, name);
        ((*mAdMobAd).*kind.show)(name);
        return;
    }
    // Unreachable from the public request (it checked just before), kept sound all the same.
    AnswerStored(this->*kind.callback, RewardResultType::NotAvailable);
}

void AdAppHelper::ShowRewardVideoAd(const std::string& videoName, RewardCallback callBack) {
    callBack = helper_detail::HandIn(std::move(callBack));
    RequestRewarded(kRewardVideo, IsRewardVideoLoaded(nullptr), videoName, std::move(callBack));
}

void AdAppHelper::ShowRewardVideoAd(const AdNetwork& adNetwork, const std::string& videoName) {
    ShowRewarded(kRewardVideo, adNetwork, videoName);
}

void AdAppHelper::ShowRewardFullAd(const std::string& rewardFullName, RewardCallback callBack) {
    callBack = helper_detail::HandIn(std::move(callBack));
    RequestRewarded(kRewardFull, IsRewardFullLoaded(nullptr), rewardFullName, std::move(callBack));
}

void AdAppHelper::ShowRewardFullAd(const AdNetwork& adNetwork, const std::string& rewardFullName) {
    ShowRewarded(kRewardFull, adNetwork, rewardFullName);
}

// ---- exit -----------------------------------------------------------------------------------

void AdAppHelper::ExitGame() {
    LogEvent(AdSdkConst::CommonUserAction, AdSdkConst::GameExist, "");
    NativeUtil::ExitKillGameProcess();
}

void AdAppHelper::FinishApp() {
    LogEvent(AdSdkConst::CommonUserAction, AdSdkConst::GameExist, "");
    NativeUtil::FinishApp();
}

}  // namespace VelomarkAds
