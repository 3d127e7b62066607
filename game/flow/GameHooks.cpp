/*
 * Holds the table of callbacks through which the game reaches adverts, analytics and the game-over
 * panel, filled with defaults that need no platform service. Banner and logging defaults do
 * nothing, and the advert defaults report failure at once, so flows that wait for an answer still
 * continue.
 */
#include "game/flow/GameHooks.h"

#include "game/ui/UIController.h"

namespace {

GameHooks MakeDefaults() {
    GameHooks h;
    h.showBanner = [] {};
    h.showFullAd = [](const std::string&, GameHooks::Done done) {
        if (done) done(false);
    };
    h.showRewardVideoGetGift = [](const std::string&, GameHooks::Done done) {
        if (done) done(false);
    };
    h.logEventForApp = [](const std::string&, const std::string&, const std::string&) {};
    h.logEvent = [](const std::string&, const std::string&, const std::string&) {};
    h.showGameOverPanel = [](int levelNumber) {
        if (UIController::instance) {
            UIController::ShowGameOverPanel(levelNumber);
            return;
        }
        // The decline path of the game-over screen: analytics, the main interstitial point, then
        // the level restarts.
        Hooks().logEventForApp("复活界面", "点击", "nothanks");
        Hooks().logEvent("广告机会", "全屏机会", "主_放弃复活");
        Hooks().showFullAd("主_放弃复活", [](bool) { GameController::OnGameOverPanelClosed(); });
    };
    return h;
}

GameHooks& Storage() {
    static GameHooks hooks = MakeDefaults();
    return hooks;
}

}  // namespace

GameHooks& Hooks() { return Storage(); }

// Assigns into the same object, so references obtained earlier from Hooks() stay valid and see the
// defaults.
void ResetGameHooks() { Storage() = MakeDefaults(); }
