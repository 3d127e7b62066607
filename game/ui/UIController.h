#pragma once

#include <string>

#include "engine/core/Behaviour.h"
#include "game/state/LevelState.h"

class GameObject;
namespace UI {
class Text;
class Image;
class Button;
class Animator;
}  // namespace UI

// Runs the in-game screens: the start menu (current / next level, developer buttons, press area),
// the two stage progress bars, the level-complete screen and the game-over screen with its revive
// countdown. One per scene, reached through the static `instance`; the static operations act on
// it and do nothing while there is none. Main thread only.
class UIController final : public Behaviour {
public:
    // A raw pointer is safe: set by the constructor, cleared by the destructor (never dangles).
    static UIController* instance;

    // Set by the screens builder (GameScreens.h) before activation: widgets below this object,
    // destroyed only together with it.
    UI::Text* currentLevelText = nullptr;
    UI::Text* nextLevelText = nullptr;
    UI::Image* firstStageFillImage = nullptr;   // stage 1 progress, fill 0 … 1
    UI::Image* secondStageFillImage = nullptr;  // stage 2 progress
    GameObject* menuPanel = nullptr;
    GameObject* gameOverPanel = nullptr;
    UI::Text* gameOverStageText = nullptr;
    UI::Button* continueButton = nullptr;  // not read here; the builder wires it to ContinueButton()
    GameObject* levelCompletedPanel = nullptr;
    GameObject* levelCompletedParticle = nullptr;
    UI::Animator* menuPanelAnimator = nullptr;
    const void* audioSettings = nullptr;      // not read by the screens
    UI::Image* countDownFillImage = nullptr;  // revive countdown ring, 1 -> 0
    UI::Text* countDownText = nullptr;
    int hideParameter = 0;  // id of the animator trigger "Hide", computed on creation
    // From HideMenu until the next InitLevel: the menu is on its way out (its hide animation,
    // 0.35 s, then its secondary ad point), so the level buttons on it take no presses; a level
    // loaded now would lose the next menu, its "开局数" and its ad point.
    bool menuHiding = false;

    UIController();
    ~UIController() override;

    // Called by GameController.
    static void InitLevel(int levelNumber);
    static void HideMenu();
    static void UpdateLevelProgress(LevelState stage, float progress);
    static void ShowLevelCompletedPanel();
    static void ShowGameOverPanel(int levelNumber);

    // Button and animation-event handlers (bound by the screens builder).
    void ContinueButton();
    void NoThanksButton();  // also the countdown expiry
    void OnMenuHiden();     // end event of the menu's hide animation
    void TapToPlayButton();
    void FirstLevelButton();
    void PrevLevelButton();
    void NextLevelButton();
    void ChangeColorButton();
    void NextStageButton();

    void Awake() override;

private:
    Routine GameOverPanelCountdown();
    Coroutine countdown;
    // A decline waits for its interstitial; further declines (button or expiry) are ignored.
    bool declinePending = false;
};
