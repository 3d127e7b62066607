/*
 * Runs a shake as a small state machine: the start and stop calls only set flags and durations,
 * and Step does the moving. Strength rises during fade-in, holds while looping, then falls until
 * the shake switches itself off. Overrides overwrite the fields, so they also apply to later calls
 * that pass -1.
 */
#include "game/camera/CameraShake.h"

#include "engine/core/PerlinNoise.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"

void CameraShake::Awake() { transformRef = transform(); }

void CameraShake::ShakeOnce(float magnitudeOverride, float roughnessOverride, float fadeInTimeOverride,
                            float fadeOutTimeOverride) {
    // A random starting point in the noise makes shakes differ. The strength is not reset, so a
    // shake begun during another continues from its current level.
    tick = static_cast<float>(Random::Range(-100, 100));
    if (magnitudeOverride != -1) magnitude = magnitudeOverride;
    if (roughnessOverride != -1) roughness = roughnessOverride;
    if (fadeInTimeOverride != -1) fadeInDuration = fadeInTimeOverride;
    if (fadeOutTimeOverride != -1) fadeOutDuration = fadeOutTimeOverride;
    isLooping = false;
    isActive = true;
    onFadeInState = true;
}

void CameraShake::StartShaking(float fadeInTime) {
    tick = static_cast<float>(Random::Range(-100, 100));
    if (fadeInTime == 0) currentShakeIntensivity = 1.0f;
    if (fadeInTime != -1) fadeInDuration = fadeInTime;
    isLooping = true;
    isActive = true;
    onFadeInState = true;
}

void CameraShake::StopShaking(float fadeOutTime) {
    if (fadeOutTime == 0) currentShakeIntensivity = 0.0f;
    if (fadeOutTime != -1) fadeOutDuration = fadeOutTime;
    isLooping = false;
    // Keeps Step running even after an immediate stop, because Step is what returns the transform
    // to rest.
    isActive = true;
    onFadeInState = false;
}

void CameraShake::Update() {
    if (isActive) Step(Time::deltaTime());
}

void CameraShake::Step(float dt) {
    if (!isActive) return;
    // Subtracting 0.5 centres the noise around zero, so the shake swings both ways.
    noise = {Mathf::PerlinNoise(tick, 0.0f) - 0.5f, Mathf::PerlinNoise(0.0f, tick) - 0.5f,
             Mathf::PerlinNoise(tick, tick) - 0.5f};
    if (onFadeInState || isLooping) {
        if (fadeInDuration > 0 && currentShakeIntensivity < 1.0f) {
            currentShakeIntensivity += dt / fadeInDuration;
        } else if (!isLooping) {
            onFadeInState = false;
        }
        tick += dt * roughness;
    } else {
        currentShakeIntensivity = fadeOutDuration > 0 ? currentShakeIntensivity - dt / fadeOutDuration : 0.0f;
        // The walk through the noise slows as the strength falls, so the motion calms as well as
        // shrinks.
        tick += dt * roughness * currentShakeIntensivity;
    }
    offsetDelta = noise * magnitude * currentShakeIntensivity;
    // With noise 0.25, magnitude 2 and full strength the delta is 0.5: 0.1 units of movement but
    // 0.5 degrees of rotation at influence 1.
    positionOffset = MultiplyVectors(offsetDelta * 0.2f, positionInfluence);
    rotationOffset = MultiplyVectors(offsetDelta, rotationInfluence);
    transformRef->SetLocalPosition(positionOffset);
    transformRef->SetLocalEulerAngles(rotationOffset);
    if (currentShakeIntensivity <= 0.0f) {
        isActive = false;
        transformRef->SetLocalPosition({});
        transformRef->SetLocalEulerAngles({});
    }
}
