/*
 * Switches the in-game panels and passes button presses on to GameFlow. InitLevel brings up the
 * menu; HideMenu triggers its animation, whose end event leads to OnMenuHiden and an ad request
 * that finally switches the menu off. ShowGameOverPanel starts a countdown that ends in
 * ContinueButton, or in NoThanksButton by press or expiry. The flags menuHiding and declinePending
 * cover the time in which an animation or ad request is still running.
 */
#include "game/ui/UIController.h"

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/ui/Animator.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/state/GameFlow.h"
#include "game/state/GameHooks.h"

UIController* UIController::instance = nullptr;

// Registered on construction, so the static operations find the controller even before Awake has
// run.
UIController::UIController() { instance = this; }

UIController::~UIController() {
    if (instance == this) instance = nullptr;
}

void UIController::Awake() { hideParameter = UI::Animator::StringToHash("Hide"); }

void UIController::InitLevel(int levelNumber) {
    UIController* ui = instance;
    if (!ui) return;
    if (ui->currentLevelText) ui->currentLevelText->text = std::to_string(levelNumber);
    // Widened before adding 1, so the largest int does not overflow.
    if (ui->nextLevelText) ui->nextLevelText->text = std::to_string(static_cast<long long>(levelNumber) + 1);
    if (ui->firstStageFillImage) ui->firstStageFillImage->SetFillAmount(0);
    if (ui->secondStageFillImage) ui->secondStageFillImage->SetFillAmount(0);
    if (ui->menuPanel) ui->menuPanel->SetActive(true);
    ui->menuHiding = false;
    if (ui->gameOverPanel) ui->gameOverPanel->SetActive(false);
    if (ui->levelCompletedPanel) ui->levelCompletedPanel->SetActive(false);
}

void UIController::HideMenu() {
    if (!instance) return;
    instance->menuHiding = true;
    if (instance->menuPanelAnimator) instance->menuPanelAnimator->SetTrigger(instance->hideParameter);
}

void UIController::UpdateLevelProgress(LevelState stage, float progress) {
    if (!instance) return;
    // Any stage other than First drives the second bar.
    UI::Image* bar = stage == LevelState::First ? instance->firstStageFillImage : instance->secondStageFillImage;
    if (bar) bar->SetFillAmount(progress);
}

void UIController::ShowLevelCompletedPanel() {
    if (!instance) return;
    if (instance->levelCompletedPanel) instance->levelCompletedPanel->SetActive(true);
    if (instance->levelCompletedParticle) instance->levelCompletedParticle->SetActive(true);
}

void UIController::ShowGameOverPanel(int levelNumber) {
    UIController* ui = instance;
    if (!ui || !ui->gameOverPanel) return;
    if (ui->gameOverStageText) ui->gameOverStageText->text = "STAGE " + std::to_string(levelNumber);
    ui->gameOverPanel->SetActive(true);
    // Cleared before the countdown starts, since its loop would end at once on a decline left
    // pending.
    ui->declinePending = false;
    // One countdown per panel: a second opening restarts it instead of running two.
    if (ui->countdown) ui->StopCoroutine(ui->countdown);
    ui->countdown = ui->StartCoroutine(ui->GameOverPanelCountdown());
}

Routine UIController::GameOverPanelCountdown() {
    const float total = GameFlow::ReviveCountDownTime();
    float timer = total;
    // With a total of 0 or less the loop is skipped, so timer / total never divides by zero and
    // the decline follows at once. With a total of 5 and 2 s left the ring is at 0.4.
    while (gameOverPanel->activeSelf() && !declinePending && timer > 0) {
        if (countDownFillImage) countDownFillImage->SetFillAmount(timer / total);
        if (countDownText) countDownText->text = std::to_string(static_cast<int>(timer) + 1);
        timer -= Time::deltaTime();
        co_await NextFrame{};
    }
    // Still on: neither continued nor declined, so the time ran out.
    if (gameOverPanel->activeSelf() && !declinePending) NoThanksButton();
}

void UIController::ContinueButton() {
    // Hiding the panel also ends the countdown: its loop and the check after it both test
    // activeSelf, so no decline follows a revive.
    if (gameOverPanel) gameOverPanel->SetActive(false);
    GameFlow::OnReviveUsed();
}

void UIController::NoThanksButton() {
    if (declinePending) return;
    // Set before the ad request, because the panel stays active meanwhile and this flag is what
    // stops the countdown.
    declinePending = true;
    Hooks().logEventForApp("复活界面", "点击", "nothanks");
    Hooks().logEvent("广告机会", "全屏机会", "主_放弃复活");
    // Interstitial seam: GameHooks::showFullAd (MainAdsController::ShowFullAd once wired). The
    // panel stays up until the request has finished, whatever its result.
    Hooks().showFullAd("主_放弃复活", [](bool) {
        // The controller may be destroyed before the request finishes, so it is looked up again
        // rather than captured. GameFlow is told even when there is none.
        if (UIController* ui = instance) {
            ui->declinePending = false;
            if (ui->gameOverPanel) ui->gameOverPanel->SetActive(false);
        }
        GameFlow::OnGameOverPanelClosed();
    });
}

void UIController::OnMenuHiden() {
    Hooks().logEvent("开局数", "", "");
    Hooks().logEventForApp("游戏界面", "点击", "SwipeToStart");
    Hooks().logEvent("广告机会", "全屏机会", "次_游戏SwipeToStart");
    Hooks().showFullAd("次_游戏SwipeToStart", [](bool) {
        if (instance && instance->menuPanel) instance->menuPanel->SetActive(false);
    });
}

// Not held back by menuHiding, unlike the three level buttons below: GameFlow gets the tap even
// while the menu is on its way out.
void UIController::TapToPlayButton() { GameFlow::OnTapPerformed(); }
void UIController::FirstLevelButton() {
    if (!menuHiding) GameFlow::LoadFirstLevel();
}
void UIController::PrevLevelButton() {
    if (!menuHiding) GameFlow::LoadPrevLevel();
}
void UIController::NextLevelButton() {
    if (!menuHiding) GameFlow::LoadNextLevel();
}
void UIController::ChangeColorButton() { GameFlow::ChangeColorPreset(); }
void UIController::NextStageButton() { GameFlow::SkipFirstStage(); }
