// The listener handlers: every report is handed to the main thread through the ads package's
// dispatcher and there updates the show state, the counters and the game's callbacks.

#include "adsdk/api/AdSdkConst.h"
#include "adsdk/api/AdStateListener.h"
#include "adsdk/api/PrefsUtil.h"
#include "adsdk/api/RewardListener.h"
#include "adsdk/core/AdAppHelper.h"
#include "adsdk/core/AdAppHelperInternal.h"
#include "adsdk/utils/TimeUtil.h"
#include "platform/ads/MobileAdsEventExecutor.h"

namespace VelomarkAds {

using helper_detail::AnswerStored;

namespace {

// Runs `work` on the main thread in the next frame update, unless the helper is gone by then.
void OnMainThread(const std::shared_ptr<AdAppHelper*>& token, std::function<void(AdAppHelper&)> work) {
    // Queued work carries only a weak pointer, so a waiting item does not itself prolong the
    // token's life. The lock is tried when the item runs; if it fails, the work is silently
    // dropped.
    std::weak_ptr<AdAppHelper*> alive = token;
    SandboxAds::MobileAdsEventExecutor::ExecuteInUpdate([alive, work = std::move(work)] {
        if (auto helper = alive.lock()) work(**helper);
    });
}

// A report without a format matches nothing, so the handlers below skip their format-specific
// steps for it.
bool Is(const std::optional<AdFormat>& format, const AdFormat& wanted) { return format && *format == wanted; }

}  // namespace

// Handlers run on the reporting thread: they copy the argument and only queue.
void AdAppHelper::SubscribeListeners() {
    const auto token = mSelfToken;
    // Turns a member handler into a listener subscription. The arguments are captured by value
    // because the reporter's reference need not outlive the call, while the handler runs in a
    // later update.
    auto queue = [token](void (AdAppHelper::*handler)(const AdEventArgs&)) {
        return [token, handler](const AdStateListener&, const AdEventArgs& args) {
            OnMainThread(token, [handler, args](AdAppHelper& helper) { (helper.*handler)(args); });
        };
    };
    mAdStateListener->OnAdClick += [](const AdStateListener&, const AdEventArgs&) {};
    mAdStateListener->OnAdClosed += queue(&AdAppHelper::OnAdClosed);
    mAdStateListener->OnAdLoaded += queue(&AdAppHelper::OnAdLoaded);
    mAdStateListener->OnAdOpen += queue(&AdAppHelper::OnAdOpen);
    mAdStateListener->OnAdRequest += [](const AdStateListener&, const AdEventArgs&) {};
    mAdStateListener->OnAdLoadFailed += queue(&AdAppHelper::OnAdLoadFailed);
    mRewardListener->OnReward += [token](const RewardListener&, const EventArgs&) {
        OnMainThread(token, [](AdAppHelper& helper) { helper.DeliverReward(RewardResultType::GetReward); });
    };
    mRewardListener->OnRewardCancel += [token](const RewardListener&, const EventArgs&) {
        OnMainThread(token, [](AdAppHelper& helper) { helper.DeliverReward(RewardResultType::CancelReward); });
    };
}

void AdAppHelper::OnAdLoaded(const AdEventArgs& args) {
    // Only an empty show is filled at once; a banner already on screen waits for its rotation. The
    // switch time does not hold this call back, since ShowBanner applies it only while an ad is
    // showing.
    if (Is(args.mAdFormat, AdFormat::Banner) && IsBannerShowingWithEmpty()) ShowBanner();
    DebugLog("onAdLoaded, adType = [" + args.mAdType.ToString() + "], position = [" + std::to_string(args.mPosition) +
             "]");
}

void AdAppHelper::OnAdOpen(const AdEventArgs& args) {
    const bool full = Is(args.mAdFormat, AdFormat::Full);
    const bool video = Is(args.mAdFormat, AdFormat::Video);
    const bool rewardFull = Is(args.mAdFormat, AdFormat::RewardFull);
    // Banner and open ads leave here, before the impression event, the show flag and the saved
    // statistics.
    if (!full && !video && !rewardFull) return;

    LogEvent(AdSdkConst::CategoryADTotalImpression, "展示数");
    mFullAdShowing = true;
    mLastShowFullTime = TimeUtil::GetCurrentTimeInMills();
    if (full) {
        mAdStatisticsBean->mFullAdImpression += 1;
        // The count section is optional in the config, so it is created before the increment below
        // dereferences it.
        if (!mAdConfig.mAdCountCtl) mAdConfig.mAdCountCtl.emplace();
        mAdConfig.mAdCountCtl->lastFullShowCount += 1;
        const std::int32_t total = PrefsUtil::TotalFullAdCount() + 1;
        PrefsUtil::SetTotalFullAdCount(total);
        // One total can log several milestones: 30 logs those for 5, 10 and 15 but not 20, while
        // 60 logs all four.
        for (int divisor : {5, 10, 15, 20}) {
            if (total % divisor == 0) {
                const std::string name = "显示全屏" + std::to_string(divisor);
                LogEvent(name, name);
            }
        }
        PrefsUtil::SetLastFullShowCount(mAdConfig.mAdCountCtl->lastFullShowCount);
    } else if (video) {
        mAdStatisticsBean->mRewardVideoAdImpression += 1;
    } else {
        mAdStatisticsBean->mRewardFullAdImpression += 1;
    }
    SaveAdStatistics();
}

void AdAppHelper::OnAdClosed(const AdEventArgs& args) {
    if (Is(args.mAdFormat, AdFormat::Full)) {
        // State is reset before the callback is answered, so a callback that asks for another ad
        // at once finds no show under way. The time is stamped again on closing, replacing the one
        // from opening.
        mFullAdShowing = false;
        mFullAdShowPending = false;
        mLastShowFullTime = TimeUtil::GetCurrentTimeInMills();
        AnswerStored(mShowFullAdCallback, true);
    } else if (Is(args.mAdFormat, AdFormat::Video)) {
        // The video callback is not answered on closing; its result comes through the reward
        // listener and DeliverReward.
        mFullAdShowing = false;
        mFullAdShowPending = false;
        mLastShowVideoTime = TimeUtil::GetCurrentTimeInMills();
    } else if (Is(args.mAdFormat, AdFormat::OpenAd)) {
        // Open ads never set the show flag in OnAdOpen, so there is only the callback to answer.
        AnswerStored(mShowOpenAdCallback, true);
    }
}

void AdAppHelper::OnAdLoadFailed(const AdEventArgs& args) {
    LogEvent(AdSdkConst::CategoryADError, "广告加载错误",
             "adType = [" + args.mAdType.ToString() + "], position = [" + std::to_string(args.mPosition) +
                 "], reason = [" + args.mErrorReason + "]");
}

// The reward events do not say which format earned them, so both waiting places get the result. An
// empty one is skipped, and an answered one is cleared, so a second report finds nothing left to
// call.
void AdAppHelper::DeliverReward(RewardResultType result) {
    AnswerStored(mShowVideoAdCallback, result);
    AnswerStored(mShowRewardFullAdCallback, result);
}

// The answer is queued even when the caller is already on the main thread, so the game's callback
// runs in a later update, not inside this call. It uses the same waiting place that OnAdClosed
// answers for full-screen ads; whichever comes first empties it.
void AdAppHelper::CallbackShowFull(bool result) {
    OnMainThread(mSelfToken, [result](AdAppHelper& helper) {
        // The pacing of recommended ads (recommendAdInterval) counts from a recommended ad that
        // was shown; one that could not be shown (offline, no eligible app, no picture) does not
        // hold back the next.
        if (result) helper.mLastShowRecommendFullTime = TimeUtil::GetCurrentTimeInMills();
        AnswerStored(helper.mShowFullAdCallback, result);
    });
}

}  // namespace VelomarkAds
