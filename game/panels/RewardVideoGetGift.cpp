#include "game/panels/RewardVideoGetGift.h"

#include <stdexcept>

#include "adsdk/cloud/FireAnalytic.h"
#include "adsdk/utils/NativeUtil.h"
#include "engine/core/GameObject.h"
#include "game/flow/GameController.h"
#include "game/panels/AdCalls.h"

using VelomarkAds::FireAnalytic;
using VelomarkAds::NativeUtil;
using VelomarkAds::RewardResultType;

namespace {
void CheckResult(RewardResultType result) {
    auto v = static_cast<std::int32_t>(result);
    if (v < 0 || v > 2) throw std::out_of_range("type");
}
}  // namespace

RewardVideoGetGift::RewardVideoGetGift() { built_ = this; }

RewardVideoGetGift* RewardVideoGetGift::Get() {
    if (built_) return built_.get();
    return SingletonMonoDontDestroy<RewardVideoGetGift>::Get();
}

void RewardVideoGetGift::ShowRewardVideoGetGift(const std::string& offer, VideoGift gift) {
    content = offer;
    videoGift = gift;
    FireAnalytic::Instance().LogEventForApp(fireContent, "弹出", content);
    ShowRewardVideoAds();
}

void RewardVideoGetGift::ShowRewardVideoAds() {
    FireAnalytic::Instance().LogEventForApp("广告机会", "激励视频机会", VideoName());
    Ref<RewardVideoGetGift> self(this);
    AdCalls().showRewardVideoAd(VideoName(), [self](RewardResultType r) {
        if (self) self->OnFirstResult(r);
    });
}

// Both handlers: a watched video grants the gift, a cancelled one restarts the level.
bool RewardVideoGetGift::SettleWatchedOrCancelled(RewardResultType result) {
    CheckResult(result);
    if (result == RewardResultType::GetReward) {
        GetGift();
        close();
        return true;
    }
    if (result == RewardResultType::CancelReward) {
        if (GameController::instance) GameController::instance->ReloadGame();
        close();
        FireAnalytic::Instance().LogEventForApp("复活界面", "中途关闭", "游戏结束");
        return true;
    }
    return false;
}

// No video to show and no more waiting: the gift when online, else the no-network panel.
void RewardVideoGetGift::GiftOrNoNetWork() {
    if (NativeUtil::IsNetWorkReach()) {
        FireAnalytic::Instance().LogEventForApp(fireContent, "有网络直送礼物", content);
        GetGift();
        close();
    } else {
        ShowNoNetWorkPage();
    }
}

void RewardVideoGetGift::OnFirstResult(RewardResultType result) {
    if (SettleWatchedOrCancelled(result)) return;
    // NotAvailable.
    if (videoGift == VideoGift::FailedRescue || videoGift == VideoGift::GameOverDoubleCoin) {
        if (NativeUtil::IsNetWorkReach()) {
            FireAnalytic::Instance().LogEventForApp(fireContent, "复活双倍有网络直送礼物", content);
            GetGift();
            close();
        } else {
            ShowNoNetWorkPage();
        }
        return;
    }
    if (gameObject()->activeInHierarchy()) {
        StartCoroutine(LoadingRewardVideo());
    } else {
        // Nobody switched the panel on, so it cannot wait: settle now as the end of the wait
        // would, so that the run never stays without a screen.
        GiftOrNoNetWork();
    }
}

Routine RewardVideoGetGift::LoadingRewardVideo() {
    float wait = 0.1f;
    while (wait <= 3.0f) {
        if (AdCalls().isRewardVideoLoaded()) {
            SetLoadingVisible(false);
            break;
        }
        SetLoadingVisible(true);
        co_await WaitForSeconds{wait};
        wait += 1.0f;
    }
    SetLoadingVisible(false);
    FireAnalytic::Instance().LogEventForApp(fireContent, "视频没准备好进度加载完成", content);
    if (AdCalls().isRewardVideoLoaded()) {
        FireAnalytic::Instance().LogEventForApp(fireContent, "视频准备好加载视频", content);
        Ref<RewardVideoGetGift> self(this);
        AdCalls().showRewardVideoAd(VideoName(), [self](RewardResultType r) {
            if (self) self->OnSecondResult(r);
        });
    } else {
        GiftOrNoNetWork();
    }
}

// The video found after waiting. A cancel restarts the level as in the first handler, and a
// video that vanished again is settled the way the end of the wait settles it (gift when online,
// else the no-network panel): the game-over screen is gone by now, so every answer must lead
// to a screen or to play.
void RewardVideoGetGift::OnSecondResult(RewardResultType result) {
    if (!SettleWatchedOrCancelled(result)) GiftOrNoNetWork();
}

void RewardVideoGetGift::GetGift() {
    if (GameController::instance) GameController::instance->Rescue();
}

void RewardVideoGetGift::close() { gameObject()->SetActive(false); }

void RewardVideoGetGift::ShowNoNetWorkPage() {
    close();
    if (NoNetWorkPage) NoNetWorkPage->SetActive(true);
}

void RewardVideoGetGift::SetLoadingVisible(bool visible) {
    if (LoadingGo) LoadingGo->SetActive(visible);
}

void RewardVideoGetGift::OnDisable() {
    SetLoadingVisible(false);
    FireAnalytic::Instance().LogEventForApp(fireContent, "关闭", content);
}
