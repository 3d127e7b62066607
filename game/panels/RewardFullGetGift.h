#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "adsdk/api/RewardResultType.h"
#include "adsdk/utils/SingletonMonoDontDestroy.h"
#include "engine/core/Ref.h"

class GameObject;
class TempTimeTime;
namespace UI {
class Image;
class Text;
}  // namespace UI

// The gift of the rewarded-interstitial panel (32-bit, fixed values).
enum class GiftType : std::int32_t { Coin = 0, Car = 1, Attribute = 2, Menu = 3 };

// A gift paid for by a rewarded interstitial: the panel counts five seconds down (TempTimeTime)
// and then asks the ad layer for the advert; the skip button trades it for an interstitial at a
// main point (gifts Car and Attribute) or a secondary point (the others). The game itself never
// opens it. A process-wide singleton on the panel's own object; main thread only.
class RewardFullGetGift final : public VelomarkAds::SingletonMonoDontDestroy<RewardFullGetGift> {
public:
    std::string fireContent = "激励全屏界面";
    UI::Text* contentText = nullptr;  // set by the panels builder, not written here
    UI::Image* GiftIm = nullptr;      // set by the panels builder, not written here
    GiftType giftType = GiftType::Coin;
    std::string content;
    GameObject* NoNetWorkPage = nullptr;
    TempTimeTime* tempTimeTime = nullptr;
    std::optional<Coroutine> countTimeRoutine;  // the running countdown, if any

    RewardFullGetGift();

    // The panel created by the panels builder, else the base class's find-or-create.
    static RewardFullGetGift* Get();

    // Entry point; the caller activates the panel's object first.
    void ShowRewardFullGetGift(GiftType gift, const std::string& offer);
    // Per-gift hooks with no effect in this game; they reject values outside the enumeration.
    void ShowGift();
    void GetGift();
    // (Re)starts the countdown; when it ends the rewarded interstitial is requested.
    void ShowCountTime();
    void ShowRewardFullAds();
    // The skip button.
    void ClickSkip();
    void close();

    void OnDisable() override;

    // "主_" or "次_" + content + "跳过".
    std::string SkipPointName() const;

private:
    void OnRewardFullResult(VelomarkAds::RewardResultType result);
    static inline Ref<RewardFullGetGift> built_;
};
