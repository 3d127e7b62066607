#include "game/panels/GameAdWiring.h"

#include "adsdk/cloud/FireAnalytic.h"
#include "adsdk/core/AdAppHelper.h"
#include "engine/core/GameObject.h"
#include "game/panels/MainAdsController.h"
#include "game/panels/RewardVideoGetGift.h"
#include "game/state/GameHooks.h"

using VelomarkAds::AdAppHelper;
using VelomarkAds::FireAnalytic;

void WireGameAds() {
    GameHooks& h = Hooks();
    h.showBanner = [] { AdAppHelper::Get()->ShowBanner(); };
    h.showFullAd = [](const std::string& point, GameHooks::Done done) {
        MainAdsController::Get()->ShowFullAd(point, std::move(done));
    };
    // The panel settles the revive itself (GameController::Rescue on a reward, ReloadGame on a
    // cancel or after the no-network panel), so `done` is not needed here and is dropped: calling
    // it as well would rescue or reload twice.
    h.showRewardVideoGetGift = [](const std::string& place, GameHooks::Done) {
        RewardVideoGetGift* panel = RewardVideoGetGift::Get();
        if (!panel->gameObject()->activeSelf()) panel->gameObject()->SetActive(true);
        panel->ShowRewardVideoGetGift(place, VideoGift::Coin);
    };
    h.logEventForApp = [](const std::string& key, const std::string& name, const std::string& value) {
        FireAnalytic::Instance().LogEventForApp(key, name, value);
    };
    h.logEvent = [](const std::string& key, const std::string& name, const std::string& value) {
        FireAnalytic::Instance().LogEvent(key, name, value);
    };
}
