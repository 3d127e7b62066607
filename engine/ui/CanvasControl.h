#pragma once

#include "engine/core/Behaviour.h"

namespace UI {

class Canvas;

// Sets up the canvas on its object when it is created, then removes itself: screen space with
// the main camera at planeDistance, sortingOrder, and a scaler that scales with the screen size
// from a 1080 × 1920 reference (1920 × 1080 on a landscape screen when convertResolution).
// The engine has no sorting layers besides "Default", so the layer is left as it is.
class CanvasControl final : public Behaviour {
public:
    float planeDistance = 1.0f;
    int sortingOrder = 100;
    bool convertResolution = true;
    Canvas* mCanvas = nullptr;

    void Awake() override;
};

}  // namespace UI
