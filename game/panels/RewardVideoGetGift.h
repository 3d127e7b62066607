#pragma once

#include <cstdint>
#include <string>

#include "adsdk/api/RewardResultType.h"
#include "adsdk/utils/SingletonMonoDontDestroy.h"
#include "engine/core/Ref.h"

class GameObject;

// What a rewarded video pays for (32-bit, fixed values). The game passes only Coin (the revive);
// FailedRescue and GameOverDoubleCoin give the gift at once when no video is available.
enum class VideoGift : std::int32_t { Coin = 0, FailedRescue = 1, ShopCoin = 2, UnlockCar = 3, GameOverDoubleCoin = 4 };

// The revive offer: asks the ad layer for a rewarded video and grants the gift
// (GameController::Rescue) when it was watched. With no video ready it waits up to 3.3 s of game
// time for one (showing LoadingGo); if none comes it grants the gift anyway when the device is
// online, else opens the no-network panel (whose close restarts the level). Every step is
// reported to analytics under `fireContent`.
//
// A process-wide singleton on the panel's own object, normally inactive until the caller
// switches it on; switching it off ends its waiting routine. Main thread only.
class RewardVideoGetGift final : public VelomarkAds::SingletonMonoDontDestroy<RewardVideoGetGift> {
public:
    std::string fireContent = "激励视频界面";
    std::string content;                  // the offer's name, also the stem of the placement name
    GameObject* NoNetWorkPage = nullptr;  // set by the panels builder
    GameObject* LoadingGo = nullptr;      // waiting indicator, set by the panels builder
    VideoGift videoGift = VideoGift::Coin;

    RewardVideoGetGift();

    // The panel created by the panels builder (inactive objects are invisible to the base
    // class's lookup), else the base class's find-or-create.
    static RewardVideoGetGift* Get();

    // Entry point; the caller activates the panel's object first.
    void ShowRewardVideoGetGift(const std::string& offer, VideoGift gift);
    void ShowRewardVideoAds();
    // Grants the gift: GameController::Rescue(), whatever videoGift is.
    void GetGift();
    // Switches the panel's object off.
    void close();
    // Waits for a video: looks at 0 s, 0.1 s and 1.2 s, gives up after 3.3 s (scaled game time).
    Routine LoadingRewardVideo();

    void OnDisable() override;

    // The placement name of the offer's video: content + "激励视频".
    std::string VideoName() const { return content + "激励视频"; }

private:
    void OnFirstResult(VelomarkAds::RewardResultType result);
    void OnSecondResult(VelomarkAds::RewardResultType result);
    bool SettleWatchedOrCancelled(VelomarkAds::RewardResultType result);
    void GiftOrNoNetWork();
    void ShowNoNetWorkPage();
    void SetLoadingVisible(bool visible);

    static inline Ref<RewardVideoGetGift> built_;
};
