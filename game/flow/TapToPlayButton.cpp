#include "game/flow/TapToPlayButton.h"

#include "engine/input/Input.h"
#include "engine/ui/EventSystem.h"
#include "game/flow/GameController.h"

void TapToPlayButton::Update() {
    // A press that a widget took (a button of the menu) is not a press on the playfield.
    if (Input::GetMouseButtonDown(0) && !UI::EventSystem::PressTakenThisFrame()) OnPointerDown();
}

void TapToPlayButton::OnPointerDown() { GameController::OnTapPerformed(); }
