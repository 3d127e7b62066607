#pragma once

#include "engine/math/Color.h"

// Scene-wide look settings (the common engine's RenderSettings): ambient light, fog, the sky
// gradient, vignette and shadows. Plain static values read by RenderSystem each frame. Main
// thread only.
struct RenderSettings {
    static inline Color ambientSkyColor{0.58f, 0.60f, 0.66f, 1.0f};
    static inline Color ambientGroundColor{0.36f, 0.34f, 0.36f, 1.0f};
    static inline bool fog = true;
    static inline float fogStartDistance = 22.0f;  // world units from the camera
    static inline float fogEndDistance = 60.0f;
    static inline bool skyGradient = true;
    static inline float vignette = 0.18f;  // 0 = none
    // Shadows of the main light (the switch for weak GPUs; the light's own `shadows` must be on
    // too), over a square of this half side around the point the camera looks at on y = 0.
    static inline bool shadows = true;
    static inline float shadowDistance = 9.0f;
};
