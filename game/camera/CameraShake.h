#pragma once

#include "engine/core/Behaviour.h"
#include "engine/math/Vector3.h"

class Transform;

// A short noise-driven shake of its own transform (local position and Euler angles, written
// absolutely), so it sits on a child of the camera rig that rests at local zero.
class CameraShake final : public Behaviour {
public:
    float magnitude = 2.0f;
    float roughness = 10.0f;       // noise walked per second
    float fadeInDuration = 0.05f;  // seconds
    float fadeOutDuration = 0.6f;  // seconds
    Vector3 positionInfluence{1, 1, 1};
    Vector3 rotationInfluence{1, 1, 1};
    Transform* transformRef = nullptr;  // this object's own transform
    Vector3 noise;
    Vector3 offsetDelta;
    Vector3 positionOffset;
    Vector3 rotationOffset;  // degrees
    bool isActive = false;
    bool onFadeInState = false;
    bool isLooping = false;
    float tick = 0.0f;
    float currentShakeIntensivity = 0.0f;

    void Awake() override;
    void Update() override;

    // -1 keeps the current value.
    void ShakeOnce(float magnitudeOverride = -1, float roughnessOverride = -1, float fadeInTimeOverride = -1,
                   float fadeOutTimeOverride = -1);
    void StartShaking(float fadeInTime = -1);
    void StopShaking(float fadeOutTime = -1);
    static Vector3 MultiplyVectors(Vector3 v, Vector3 w) { return {v.x * w.x, v.y * w.y, v.z * w.z}; }

    // One frame of the shake with frame time dt (Update passes Time::deltaTime()).
    void Step(float dt);
};
