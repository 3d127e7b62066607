#pragma once

#include "engine/core/Behaviour.h"
#include "engine/math/Color.h"

namespace UI {
class Image;
}

// A full-screen flash over the game that fades out (the red flash when an obstacle is
// swallowed, shown with the camera shake). Sits on the game canvas; the image it fades is off
// between flashes and the behaviour switches itself off, so it costs nothing then. One per
// scene, reached through the static `instance`. Scaled game time. Main thread only.
class ScreenFlash final : public Behaviour {
public:
    static ScreenFlash* instance;

    UI::Image* image = nullptr;  // set by the screens' builder; takes no presses
    Color color{0.95f, 0.1f, 0.14f, 1.0f};
    float peakAlpha = 0.5f;
    float duration = 0.5f;  // seconds from the flash to nothing

    static void Play();
    // 0 when no flash is showing.
    float alpha() const;

    void Awake() override;
    void OnDestroy() override;
    void Update() override;

private:
    float age_ = 0;
};
