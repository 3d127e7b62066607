/*
 * Runs an attempt as a small state machine. BeginAttempt sets up stage one and waits for a tap,
 * absorbed items are counted until the stage total is reached, LevelController then moves the hole
 * while the state is Changing, and OnSecondStageReached opens stage two. An obstacle makes the run
 * inactive and leads, after a delay, to the game-over path or a new attempt; finishing stage two
 * stores the next level number and starts it after the advert. The static entry points act on the
 * current instance and do nothing without one.
 */
#include "game/flow/GameController.h"

#include <limits>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/kit/Kit.h"
#include "engine/kit/Settings.h"
#include "game/camera/CameraController.h"
#include "game/colors/ColorsController.h"
#include "game/flow/LevelController.h"
#include "game/ground/GroundGenerator.h"
#include "game/input/TouchController.h"
#include "game/state/GameHooks.h"
#include "game/ui/ScreenFlash.h"
#include "game/ui/UIController.h"

GameController* GameController::instance = nullptr;

GameController::GameController() {
    instance = this;
    // The ground generator rebuilds the playground of the stage in play.
    GroundGenerator::levelStateSource = [] { return static_cast<int>(CurrentState()); };
}

GameController::~GameController() {
    // If a newer controller has already taken over the instance, the ground's state source is its
    // own too, and a late destructor must leave both alone.
    if (instance == this) {
        instance = nullptr;
        GroundGenerator::levelStateSource = nullptr;
    }
}

float GameController::Now() const { return Time::time(); }

void GameController::Start() {
    if (audioSettings) {
        soundCooldown = audioSettings->sounds.soundCooldown;
        absorbedAudioClip = audioSettings->sounds.itemAbsorbedAudioClip;
        vibrationSettings = audioSettings->vibrations;
    }
    StartGame();
    Hooks().showBanner();
}

void GameController::Update() {
    // The phone's back key (Escape on desktops), in every state.
    if (Input::GetKeyDown(KeyCode::Escape) && QuitPanelGo) QuitPanelGo->SetActive(true);
}

// ---- properties ----

GameController::LevelState GameController::CurrentState() {
    return instance ? instance->levelState : LevelState::GameNotActive;
}
int GameController::FirstStageItemsAmount() { return instance ? instance->firstStageItemsAmount : 0; }
void GameController::SetFirstStageItemsAmount(int amount) {
    if (instance) instance->firstStageItemsAmount = amount;
}
int GameController::SecondStageItemsAmount() { return instance ? instance->secondStageItemsAmount : 0; }
void GameController::SetSecondStageItemsAmount(int amount) {
    if (instance) instance->secondStageItemsAmount = amount;
}
bool GameController::WaitingForTap() { return instance && instance->waitingForTap; }
float GameController::ReviveCountDownTime() {
    return instance && instance->gameSettings ? instance->gameSettings->reviveCountDownTime : 0.0f;
}
const void* GameController::AdsSettings() { return instance ? instance->adsSettings : nullptr; }

int GameController::GetCurrentLevelNumber() { return KitSettings::CurrentLevel().Get(); }

// 47 gives 48 and 48 gives 5. A higher number, which LoadNextLevel can store, also gives 5: 60
// becomes 5.
int GameController::NextLevelNumber(int level) {
    // Compared before adding, so the largest stored number wraps like 49 does.
    return level >= kLastLevelNumber ? kWrapLevelNumber : level + 1;
}

// ---- attempts ----

void GameController::BeginAttempt(bool reload) {
    currentItemsAbsorbed = 0;
    firstStageCompleted = false;
    reviveUsed = false;
    // Read from the store again on each attempt, which is why the navigation methods and
    // LevelComplete need only write the new number before starting.
    currentLevel = GetCurrentLevelNumber();
    // Must be set before InitPlayground below, because the ground generator asks for the stage
    // through levelStateSource and would otherwise see the state the last attempt ended in.
    levelState = LevelState::First;
    if (LevelController::instance) {
        if (reload) {
            LevelController::instance->ReloadLevel(currentLevel);
        } else {
            LevelController::instance->LoadLevel(currentLevel);
        }
    }
    UIController::InitLevel(currentLevel);
    CameraController::InitCameraOnFirstStage();
    ColorsController::SetRandomPreset();
    GroundGenerator::InitPlayground();
    // Steering is not switched on here: that happens in OnTapPerformed, which acts only while this
    // flag is set.
    waitingForTap = true;
}

void GameController::StartGame() { BeginAttempt(false); }

void GameController::ReloadGame() {
    Hooks().logEventForApp("游戏界面", "结束", "");
    BeginAttempt(true);
}

GameController::SessionCounts& GameController::Session() {
    // Lives as long as the process, so the counts run on across attempts and across controllers.
    static SessionCounts counts;
    return counts;
}

void GameController::OnTapPerformed() {
    GameController* g = instance;
    if (!g || !g->waitingForTap) return;
    // Cleared first, so a second press reported for the same tap returns at the check above and is
    // not counted as another play.
    g->waitingForTap = false;
    ++Session().playsStarted;
    TouchController::Activate();
    UIController::HideMenu();
}

void GameController::OnItemAbsorbed() {
    GameController* g = instance;
    if (!g) return;
    ++Session().itemsAbsorbed;
    float now = g->Now();
    // A duration of 0 turns this vibration off. The last-played times start at the lowest float,
    // so the first item is never held back by the cooldown.
    if (KitSettings::VibrationEnabled().Get() && g->vibrationSettings.shortVibration != 0 &&
        now >= g->vibrationTime + g->vibrationSettings.vibrationCooldown) {
        Kit::Vibration().Vibrate(g->vibrationSettings.shortVibration);
        g->vibrationTime = now;
    }
    // With a cooldown of 0.1 s, items at 1.00, 1.05 and 1.12 s play, skip and play: a skipped item
    // does not move the time, so a steady stream still sounds regularly.
    if (now >= g->soundTime + g->soundCooldown) {
        Kit::Sound().Play(g->absorbedAudioClip, 1.0f);
        g->soundTime = now;
    }
    // Items that fall during the transfer get sound and vibration but no count. The path spheres
    // belong to neither stage total, so counting them would finish stage two too early.
    if (g->levelState == LevelState::Changing) return;
    ++g->currentItemsAbsorbed;
    // The item stays counted although the run is inactive; Rescue uses that count to see whether
    // the stage was emptied meanwhile.
    if (g->levelState == LevelState::GameNotActive) return;
    int total = g->levelState == LevelState::First ? g->firstStageItemsAmount : g->secondStageItemsAmount;
    UIController::UpdateLevelProgress(g->levelState,
                                      static_cast<float>(g->currentItemsAbsorbed) / static_cast<float>(total));
    if (g->levelState == LevelState::First && g->currentItemsAbsorbed >= g->firstStageItemsAmount) {
        g->OnFirstStageCompleted();
        // Stage two counts from zero against its own total. The state is already Changing here, so
        // no further item is counted until the hole arrives.
        g->currentItemsAbsorbed = 0;
        return;
    }
    if (g->levelState == LevelState::Second && g->currentItemsAbsorbed >= g->secondStageItemsAmount) {
        g->LevelComplete();
    }
}

void GameController::OnObstacleAbsorbed() {
    GameController* g = instance;
    if (!g) return;
    // Obstacles count only during play. Since the state becomes GameNotActive below, a second
    // obstacle falling right after the first cannot end the run twice or schedule a second
    // follow-up.
    if (g->levelState != LevelState::First && g->levelState != LevelState::Second) return;
    ++Session().obstaclesAbsorbed;
    if (KitSettings::VibrationEnabled().Get() && g->vibrationSettings.longVibration != 0) {
        Kit::Vibration().Vibrate(g->vibrationSettings.longVibration);
    }
    if (g->audioSettings) Kit::Sound().Play(g->audioSettings->sounds.gameOverAudioClip, 1.0f);
    g->levelState = LevelState::GameNotActive;
    TouchController::Deactivate();
    CameraController::ShakeCamera();
    ScreenFlash::Play();
    Kit::Delays().Schedule(
        1.0f,
        [g] {
            // One revive per attempt: a loss after it skips the game-over panel and loads the
            // stored level afresh.
            if (g->reviveUsed) {
                g->StartGame();
            } else {
                g->GameOver();
            }
        },
        g);
}

void GameController::OnFirstStageCompleted() {
    levelState = LevelState::Changing;
    // Remembered apart from levelState, which a later obstacle overwrites, so that Rescue knows
    // which stage to return to.
    firstStageCompleted = true;
    if (LevelController::instance) LevelController::instance->OnFirstStageCompleted();
}

void GameController::OnSecondStageReached() {
    if (!instance) return;
    // Called at the end of the transfer routine; it ends Changing, so items count again and
    // obstacles can end the run.
    instance->levelState = LevelState::Second;
    TouchController::Activate();
}

void GameController::LevelComplete() {
    if (audioSettings) Kit::Sound().Play(audioSettings->sounds.gameWinAudioClip, 1.0f);
    levelState = LevelState::GameNotActive;
    TouchController::Deactivate();
    UIController::ShowLevelCompletedPanel();
    currentLevel = NextLevelNumber(currentLevel);
    // Stored before the two-second wait, because the StartGame that follows the advert reads the
    // number back from the store. Winning level 48 stores 5.
    KitSettings::CurrentLevel().Set(currentLevel);
    Kit::Delays().Schedule(
        2.0f, [this] { GameWin(); }, this);
}

void GameController::GameWin() {
    Hooks().logEventForApp("游戏界面", "结束", "");
    Hooks().logEvent("广告机会", "全屏机会", "主_游戏结束");
    GameController* self = this;
    Hooks().showFullAd("主_游戏结束", [self](bool) {
        // The answer may come after this controller has been replaced or destroyed, so the pointer
        // is compared before it is used. The result is ignored: the next level starts whether or
        // not an advert was shown.
        if (instance == self) self->StartGame();
    });
}

void GameController::GameOver() {
    TouchController::Deactivate();
    // The default hooks fill this slot, so the branches below run only when it has been emptied.
    if (Hooks().showGameOverPanel) {
        Hooks().showGameOverPanel(currentLevel);
    } else if (UIController::instance) {
        UIController::ShowGameOverPanel(currentLevel);
    } else {
        // No screens: the decline path of the game-over screen (analytics, the main interstitial
        // point), then the level restarts.
        Hooks().logEventForApp("复活界面", "点击", "nothanks");
        Hooks().logEvent("广告机会", "全屏机会", "主_放弃复活");
        Hooks().showFullAd("主_放弃复活", [](bool) { OnGameOverPanelClosed(); });
    }
}

void GameController::OnReviveUsed() {
    if (rewardVideoPanelGo) rewardVideoPanelGo->SetActive(true);
    Hooks().logEventForApp("游戏界面", "点击", "复活");
    GameController* self = this;
    Hooks().showRewardVideoGetGift("游戏界面复活", [self](bool granted) {
        // A late answer for a controller that is no longer current is dropped. Without a grant the
        // attempt starts over on the level already loaded, which is also what the default hook,
        // answering false, leads to.
        if (instance != self) return;
        if (granted) {
            self->Rescue();
        } else {
            self->ReloadGame();
        }
    });
}

void GameController::Rescue() {
    reviveUsed = true;
    // The absorbed count is kept, so play goes on from the progress reached before the obstacle.
    levelState = firstStageCompleted ? LevelState::Second : LevelState::First;
    TouchController::Activate();
    // Items keep falling after the obstacle and are counted while the run is not active, but
    // nothing completes a stage then. If the last item of the stage fell in that time, no item
    // is left whose absorb could finish the stage: finish it now, as that item would have.
    const int total = levelState == LevelState::First ? firstStageItemsAmount : secondStageItemsAmount;
    // Nothing counted: nothing to finish (a stage without items still waits for its first item).
    if (currentItemsAbsorbed == 0 || currentItemsAbsorbed < total) return;
    // Example: the stage has 30 items, 29 were counted when the obstacle fell, and the last one
    // dropped during the game-over wait. The count is then 30, and the stage completes here.
    UIController::UpdateLevelProgress(levelState, 1.0f);
    if (levelState == LevelState::First) {
        OnFirstStageCompleted();
        currentItemsAbsorbed = 0;
    } else {
        LevelComplete();
    }
}

void GameController::OnGameOverPanelClosed() {
    if (instance) instance->ReloadGame();
}

// ---- level navigation ----

void GameController::LoadFirstLevel() {
    if (!instance) return;
    KitSettings::CurrentLevel().Set(1);
    instance->StartGame();
}

void GameController::LoadPrevLevel() {
    if (!instance) return;
    TouchController::Deactivate();
    // Level 5 goes back to 4, while level 1 goes to the last level of the database, not to the
    // wrap level 48.
    int level = instance->currentLevel >= 2 ? instance->currentLevel - 1 : LevelController::LevelsAmount();
    KitSettings::CurrentLevel().Set(level);
    instance->StartGame();
}

void GameController::LoadNextLevel() {
    if (!instance) return;
    TouchController::Deactivate();
    // No wrap here; the largest number stays where it is rather than overflow.
    const int level = instance->currentLevel;
    // From level 48 this stores 49, whereas winning level 48 stores 5.
    KitSettings::CurrentLevel().Set(level < std::numeric_limits<int>::max() ? level + 1 : level);
    instance->StartGame();
}

void GameController::ChangeColorPreset() { ColorsController::SetRandomPreset(); }

void GameController::SkipFirstStage() {
    if (instance) instance->OnFirstStageCompleted();
}
