#pragma once

#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/math/Color.h"
#include "engine/math/Vector3.h"
#include "engine/render/Registered.h"

// The scene's directional light: shines along its transform's forward axis. The renderer uses
// the first enabled one on an active object (one light is all the look needs). Main thread only.
class Light final : public Behaviour, public Registered<Light> {
public:
    enum class Type { Directional };
    enum class Shadows { None, Soft };

    Type type = Type::Directional;
    Color color{1.0f, 0.97f, 0.92f, 1.0f};
    float intensity = 0.85f;
    Shadows shadows = Shadows::Soft;
    float shadowStrength = 1.0f;  // 1: the shadow holds no direct light at all

    // World direction the light travels.
    Vector3 direction() const;

    // The light the renderer uses; null when there is none.
    static Light* main();
};
