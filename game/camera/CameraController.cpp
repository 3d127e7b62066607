/*
 * Holds the rig positions for both stages and moves the rig between them. Awake must run before
 * the static calls, since it fetches the transform and looks up the positions they use. The glide
 * reads the rig's position afresh on each step, so a shift made by LateUpdate in the middle of it
 * is kept.
 */
#include "game/camera/CameraController.h"

#include <cmath>

#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/Screen.h"
#include "game/camera/CameraAspectSetuper.h"
#include "game/camera/CameraShake.h"
#include "game/levels/LevelLayout.h"

CameraController* CameraController::instance = nullptr;

CameraController::CameraController() { instance = this; }

CameraController::~CameraController() {
    // A controller created later may already have taken over the pointer, which must then stay.
    if (instance == this) instance = nullptr;
}

void CameraController::Awake() {
    instance = this;
    transformRef = transform();
    LookUpPositions();
}

void CameraController::LookUpPositions() {
    screenVersion_ = Screen::sizeVersion();
    if (aspectSetuper) stageOnePosition = aspectSetuper->GetSettings().cameraOffset;
    stageTwoPosition = stageOnePosition + Vector3{0.0f, 0.0f, LevelLayout::SecondStageZ};
}

void CameraController::LateUpdate() {
    if (Screen::sizeVersion() == screenVersion_) return;
    const Vector3 before = stageOnePosition;
    LookUpPositions();
    transformRef->SetPosition(transformRef->position() + (stageOnePosition - before));
}

void CameraController::InitCameraOnFirstStage() {
    if (!instance) return;
    // A glide left running would pull the rig back toward the second stage.
    instance->StopCoroutine(instance->glide_);
    instance->transformRef->SetPosition(instance->stageOnePosition);
}

void CameraController::MoveToSecondStage() {
    if (!instance) return;
    instance->StopCoroutine(instance->glide_);
    instance->glide_ = instance->StartCoroutine(instance->MoveCameraToNextStage());
}

void CameraController::ShakeCamera() {
    if (instance && instance->cameraShake) instance->cameraShake->ShakeOnce();
}

Routine CameraController::MoveCameraToNextStage() {
    while (true) {
        Vector3 rig = transformRef->position();
        if (std::fabs(rig.z - stageTwoPosition.z) <= 0.01f) {
            transformRef->SetPosition(stageTwoPosition);
            co_return;
        }
        Vector3 t = Vector3::MoveTowards(rig, {rig.x, rig.y, stageTwoPosition.z}, movingSpeed * Time::fixedDeltaTime());
        // Covers only 70% of the step, so 6 units per second become 4.2. Near the end the
        // remaining distance shrinks by 70% a step, 0.1 to 0.03 to 0.009, until the 0.01 check
        // above snaps the rig into place.
        transformRef->SetPosition(Vector3::LerpUnclamped(rig, t, 0.7f));
        co_await WaitForFixedUpdate{};
    }
}
