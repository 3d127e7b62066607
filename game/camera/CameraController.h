#pragma once

#include "engine/core/Behaviour.h"
#include "engine/core/Routine.h"
#include "engine/math/Vector3.h"

class CameraAspectSetuper;
class CameraShake;
class Transform;

// Places the camera rig over the first playground at every level start and glides it to the
// second (15.5 further along z) during the stage transfer, on the physics step. When the screen
// changes size (a resized window, fullscreen) both positions are looked up again for the new
// aspect and the rig moves by the difference, so the playground keeps filling the view. One per
// scene.
class CameraController final : public Behaviour {
public:
    // A raw pointer is safe: set by the constructor, cleared by the destructor (never dangles).
    static CameraController* instance;
    static constexpr Vector3 STAGE_ONE_CAM_POS_EDITOR{2.75f, 10.3f, -0.7f};  // editor reference only
    static constexpr Vector3 STAGE_TWO_CAM_POS_EDITOR{2.75f, 10.3f, 14.8f};  // editor reference only

    Vector3 stageOnePosition;
    Vector3 stageTwoPosition;
    float movingSpeed = 6.0f;  // world units per second before smoothing
    // Kept across frames: set by the scene builder to objects of this scene (or of this object),
    // which are destroyed only together with it.
    CameraShake* cameraShake = nullptr;
    CameraAspectSetuper* aspectSetuper = nullptr;
    Transform* transformRef = nullptr;

    CameraController();
    ~CameraController() override;

    void Awake() override;
    void LateUpdate() override;

    static void InitCameraOnFirstStage();
    static void MoveToSecondStage();
    static void ShakeCamera();
    Routine MoveCameraToNextStage();

private:
    void LookUpPositions();
    Coroutine glide_;
    unsigned screenVersion_ = 0;
};
