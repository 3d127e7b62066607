/*
 * Holds the single set of hooks, created with its defaults on first use.
 */
#include "game/state/GameHooks.h"

namespace {

// showGameOverPanel stays empty on purpose: the flow tests it to choose its own screen.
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
    return h;
}

GameHooks& Storage() {
    static GameHooks hooks = MakeDefaults();
    return hooks;
}

}  // namespace

GameHooks& Hooks() { return Storage(); }

// Assigns into the existing object, so references from Hooks() stay valid.
void ResetGameHooks() { Storage() = MakeDefaults(); }
