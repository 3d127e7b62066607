#include "game/flow/TapToPlayButton.h"

#include "engine/input/Input.h"
#include "game/flow/GameController.h"

void TapToPlayButton::Update() {
    if (Input::GetMouseButtonDown(0)) OnPointerDown();
}

void TapToPlayButton::OnPointerDown() { GameController::OnTapPerformed(); }
