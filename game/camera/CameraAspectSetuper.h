#pragma once

#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/math/Vector3.h"

class Camera;

// Chooses the camera position for the screen's aspect ratio from a table edited in the scene,
// interpolating between the two nearest rows.
class CameraAspectSetuper final : public Behaviour {
public:
    struct AspectRatioSettings {
        std::string ratioLabel = "new ratio";
        float aspectRatio = 0.0f;  // screen width / height
        Vector3 cameraOffset;      // camera world position over the first playground

        // A row labelled "interpolated", ratio 0, offset lerped from smaller to bigger by the
        // coefficient clamped to 0..1.
        static AspectRatioSettings GetInterpolatedSettings(const AspectRatioSettings& smallerSettings,
                                                           const AspectRatioSettings& biggerSettings,
                                                           float interpolationCoef);
    };

    std::vector<AspectRatioSettings> aspectRatiosSettings;
    Camera* cameraRef = nullptr;  // the camera on this object; destroyed with it

    // The row for the camera's aspect. Sorts the table (widest first, stable) and keeps it so.
    // Throws std::logic_error on an empty table (a configuration error).
    AspectRatioSettings GetSettings();
    // The same lookup for an explicit aspect.
    AspectRatioSettings GetSettings(float aspect);
};
