#include "game/ui/UIController.h"

UIController* UIController::instance = nullptr;

UIController::UIController() { instance = this; }
UIController::~UIController() {
    if (instance == this) instance = nullptr;
}

void UIController::InitLevel(int) {}
void UIController::HideMenu() {}
void UIController::UpdateLevelProgress(LevelState, float) {}
void UIController::ShowLevelCompletedPanel() {}
void UIController::ShowGameOverPanel(int) {}
void UIController::ContinueButton() {}
void UIController::NoThanksButton() {}
void UIController::OnMenuHiden() {}
void UIController::TapToPlayButton() {}
void UIController::FirstLevelButton() {}
void UIController::PrevLevelButton() {}
void UIController::NextLevelButton() {}
void UIController::ChangeColorButton() {}
void UIController::NextStageButton() {}
Routine UIController::GameOverPanelCountdown() { co_return; }
