#pragma once

#include <functional>
#include <string>

// The one place where the game flow reaches out to parts that are wired in later: the ad layer
// (banner, interstitial points, the rewarded revive panel), analytics, and opening the game-over
// screen (the other screen calls go to UIController directly). Every member has a default that
// keeps the flow going as if no advert were available: an interstitial request completes at once
// with "not shown", the revive panel answers "not available" (the level reloads).
// Whoever wires the real service replaces the member; tests and the autoplay player replace
// single members too. ResetGameHooks() restores the defaults. Main thread only; a completion
// callback handed to a hook must be called exactly once.
struct GameHooks {
    using Done = std::function<void(bool)>;

    // AdAppHelper::ShowBanner() with no position (configured default position).
    std::function<void()> showBanner;
    // MainAdsController::ShowFullAd(point, done): `done(shown)` once the request has finished.
    std::function<void(const std::string& point, Done done)> showFullAd;
    // RewardVideoGetGift::ShowRewardVideoGetGift(place, VideoGift::Coin): `done(true)` when the
    // reward was earned (GameController::Rescue follows), `done(false)` on cancel or when no
    // advert is available (GameController::ReloadGame follows).
    std::function<void(const std::string& place, Done done)> showRewardVideoGetGift;
    // FireAnalytic::LogEventForApp(key, name, value) and FireAnalytic::LogEvent(key, name, value).
    std::function<void(const std::string&, const std::string&, const std::string&)> logEventForApp;
    std::function<void(const std::string&, const std::string&, const std::string&)> logEvent;

    // Replaces the game-over screen when set (empty by default). Its answer comes back through
    // GameController::OnReviveUsed() (continue) or GameController::OnGameOverPanelClosed()
    // (decline). Empty: GameController opens UIController's game-over screen when the scene has
    // screens; without them the decline path runs at once (the interstitial point "主_放弃复活",
    // then the level restarts), as if the countdown had expired.
    std::function<void(int levelNumber)> showGameOverPanel;
};

GameHooks& Hooks();
void ResetGameHooks();
