/*
 * Moves the hole by the distance the pointer travels between frames. Activate switches steering on
 * and asks for a fresh anchor; Update then feeds the pointer to Steer, which shifts a bounded
 * target with DragTarget, eases the hole toward it and rebuilds the ground. Start must have found
 * the hole first, or Steer does nothing.
 */
#include "game/input/TouchController.h"

#include <algorithm>

#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/render/Screen.h"
#include "game/ground/GroundGenerator.h"
#include "game/hole/HoleBehabiour.h"
#include "game/levels/LevelLayout.h"
#include "game/state/GameFlow.h"

TouchController* TouchController::instance = nullptr;

TouchController::TouchController() { instance = this; }

TouchController::~TouchController() {
    if (instance == this) instance = nullptr;
}

void TouchController::MeasureScreen() {
    pixelToPlayground = LevelLayout::PlaygroundWidth / static_cast<float>(Screen::width());
    heightToWidthCoef = static_cast<float>(Screen::height()) / static_cast<float>(Screen::width());
}

void TouchController::Awake() {
    instance = this;
    isTouchActive = false;
    MeasureScreen();
    leftBound = LevelLayout::HoleMinX;
    rightBound = LevelLayout::HoleMaxX;
    topBound = LevelLayout::HoleMaxZ;
    bottomBound = LevelLayout::HoleMinZ;
}

void TouchController::Start() { holeTransform = HoleBehabiour::Transform(); }

void TouchController::Activate() {
    if (!instance) return;
    instance->isTouchActive = true;
    instance->anchorPending = true;
    instance->stageOffsetZ = GameFlow::CurrentState() != LevelState::First ? LevelLayout::SecondStageZ : 0.0f;
}

void TouchController::Deactivate() {
    if (instance) instance->isTouchActive = false;
}

Vector3 TouchController::DragTarget(Vector3 target, Vector3 pixels) const {
    Vector3 d = pixels * pixelToPlayground * touchSens;
    // Vertical pixels are scaled up by the screen's shape. On a 1100 x 2200 screen a pixel is 5.5
    // / 1100 = 0.005 units, so 220 pixels move the target 1.1 in x but 2.2 in z.
    target = target + Vector3{d.x, 0.0f, d.y * heightToWidthCoef};
    return {std::clamp(target.x, leftBound, rightBound), 0.0f,
            std::clamp(target.z, bottomBound + stageOffsetZ, topBound + stageOffsetZ)};
}

void TouchController::Steer(Vector3 pointer, bool wentDown, bool held) {
    if (!isTouchActive || !holeTransform) return;
    if (wentDown || anchorPending) {
        prevPosition = pointer;
        // Restarting from the hole's own position drops any distance left over from the previous
        // drag.
        targetPosition = holeTransform->position();
        anchorPending = false;
    }
    if (!held) return;
    targetPosition = DragTarget(targetPosition, pointer - prevPosition);
    // A finger held still adds nothing to the target, yet the hole keeps closing in: from 1.0
    // toward 2.0 it goes to 1.3, then 1.51.
    holeTransform->SetPosition(Vector3::LerpUnclamped(holeTransform->position(), targetPosition, kEase));
    GroundGenerator::UpdateGround();
    prevPosition = pointer;
}

void TouchController::Update() {
    if (!isTouchActive) return;
    Steer(Input::mousePosition(), Input::GetMouseButtonDown(0), Input::GetMouseButton(0));
}
