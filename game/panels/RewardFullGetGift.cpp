/*
 * Runs the rewarded-interstitial offer from opening to close. ShowRewardFullGetGift stores the
 * offer and starts the countdown, whose end requests the advert; the result handler then settles
 * the gift and closes the panel. Skip takes the other way out, through MainAdsController, and
 * hides the panel when that answers. Both ways end in OnDisable, which stops the countdown and
 * logs the close, so content must stay set until then.
 */
#include "game/panels/RewardFullGetGift.h"

#include <stdexcept>

#include "adsdk/cloud/FireAnalytic.h"
#include "adsdk/utils/NativeUtil.h"
#include "engine/core/GameObject.h"
#include "game/panels/AdCalls.h"
#include "game/panels/MainAdsController.h"
#include "game/panels/TempTimeTime.h"

using VelomarkAds::FireAnalytic;
using VelomarkAds::NativeUtil;
using VelomarkAds::RewardResultType;

RewardFullGetGift::RewardFullGetGift() { built_ = this; }

RewardFullGetGift* RewardFullGetGift::Get() {
    if (built_) return built_.get();
    return SingletonMonoDontDestroy<RewardFullGetGift>::Get();
}

void RewardFullGetGift::ShowRewardFullGetGift(GiftType gift, const std::string& offer) {
    content = offer;
    FireAnalytic::Instance().LogEventForApp(fireContent, "弹出", content);
    giftType = gift;
    ShowGift();
    ShowCountTime();
}

void RewardFullGetGift::ShowGift() {
    switch (giftType) {
        case GiftType::Coin:
        case GiftType::Car:
        case GiftType::Attribute: return;
        default: throw std::out_of_range("giftType");
    }
}

void RewardFullGetGift::GetGift() {
    switch (giftType) {
        case GiftType::Coin:
        case GiftType::Car:
        case GiftType::Attribute:
        case GiftType::Menu: return;
        default: throw std::out_of_range("giftType");
    }
}

void RewardFullGetGift::ShowCountTime() {
    // One countdown at a time: a second routine would add to the same elapsed time and request a
    // second advert.
    if (countTimeRoutine) {
        StopCoroutine(*countTimeRoutine);
        countTimeRoutine.reset();
    }
    // Without a timer no advert is requested.
    if (!tempTimeTime) return;
    countTimeRoutine = StartCoroutine(tempTimeTime->startTime([this] { ShowRewardFullAds(); }));
}

void RewardFullGetGift::ShowRewardFullAds() {
    FireAnalytic::Instance().LogEventForApp("广告机会", "激励全屏机会", content + "激励全屏");
    // The advert may answer after this panel is gone; the Ref then tests false and the answer is
    // ignored.
    Ref<RewardFullGetGift> self(this);
    AdCalls().showRewardFullAd(content + "激励全屏", [self](RewardResultType r) {
        if (self) self->OnRewardFullResult(r);
    });
}

void RewardFullGetGift::OnRewardFullResult(RewardResultType result) {
    switch (result) {
        case RewardResultType::NotAvailable:
            // No advert while online still earns the gift; offline, the no-network panel opens
            // instead.
            if (NativeUtil::IsNetWorkReach()) {
                GetGift();
            } else if (NoNetWorkPage) {
                NoNetWorkPage->SetActive(true);
            }
            break;
        case RewardResultType::CancelReward: break;
        case RewardResultType::GetReward: GetGift(); break;
        default: throw std::out_of_range("type");
    }
    close();
}

std::string RewardFullGetGift::SkipPointName() const {
    // The first character decides how MainAdsController treats the skip. For an offer "X", Car
    // gives "主_X跳过", a main point, while Coin gives "次_X跳过", which shows an advert only to make up
    // for a missed main one.
    const char* prefix = giftType == GiftType::Car || giftType == GiftType::Attribute ? "主_" : "次_";
    return prefix + content + "跳过";
}

void RewardFullGetGift::ClickSkip() {
    std::string name = SkipPointName();
    FireAnalytic::Instance().LogEventForApp("广告机会", "全屏机会", name);
    Ref<RewardFullGetGift> self(this);
    // A secondary point with nothing to make up answers inside this call, so the panel can already
    // be off when the skip is logged below.
    MainAdsController::Get()->ShowFullAd(name, [self](bool) {
        if (self) self->gameObject()->SetActive(false);
    });
    FireAnalytic::Instance().LogEventForApp(fireContent, "跳过", content);
}

void RewardFullGetGift::close() { gameObject()->SetActive(false); }

void RewardFullGetGift::OnDisable() {
    if (tempTimeTime) tempTimeTime->CloseTime();
    if (countTimeRoutine) {
        StopCoroutine(*countTimeRoutine);
        countTimeRoutine.reset();
    }
    FireAnalytic::Instance().LogEventForApp(fireContent, "关闭", content);
}
