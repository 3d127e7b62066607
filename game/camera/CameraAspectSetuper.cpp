/*
 * Maps a screen aspect ratio to a camera offset through a table of rows. The overload without
 * arguments finds the aspect and passes it to the other, which sorts the table in place and scans
 * it from the widest row down. The result is a copy of a stored row, or a blend of the two rows
 * around the aspect.
 */
#include "game/camera/CameraAspectSetuper.h"

#include <algorithm>
#include <stdexcept>

#include "engine/math/Mathf.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"

CameraAspectSetuper::AspectRatioSettings CameraAspectSetuper::AspectRatioSettings::GetInterpolatedSettings(
    const AspectRatioSettings& smallerSettings, const AspectRatioSettings& biggerSettings, float interpolationCoef) {
    AspectRatioSettings row;
    row.ratioLabel = "interpolated";
    row.aspectRatio = 0.0f;
    row.cameraOffset = Vector3::Lerp(smallerSettings.cameraOffset, biggerSettings.cameraOffset,
                                     std::clamp(interpolationCoef, 0.0f, 1.0f));
    return row;
}

CameraAspectSetuper::AspectRatioSettings CameraAspectSetuper::GetSettings() {
    float aspect = cameraRef ? cameraRef->aspect()
                             : static_cast<float>(Screen::width()) / static_cast<float>(Screen::height());
    return GetSettings(aspect);
}

CameraAspectSetuper::AspectRatioSettings CameraAspectSetuper::GetSettings(float a) {
    if (aspectRatiosSettings.empty()) throw std::logic_error("CameraAspectSetuper: the aspect table is empty");
    std::stable_sort(
        aspectRatiosSettings.begin(), aspectRatiosSettings.end(),
        [](const AspectRatioSettings& l, const AspectRatioSettings& r) { return l.aspectRatio > r.aspectRatio; });
    const auto& rows = aspectRatiosSettings;
    std::size_t i = 0;
    for (;; ++i) {
        if (a == rows[i].aspectRatio) return rows[i];
        if (a > rows[i].aspectRatio) break;
        if (i + 1 == rows.size()) return rows[i];  // narrower than every row
    }
    if (i == 0) return rows[0];  // wider than every row
    // Here rows[i] < a < rows[i - 1] holds strictly, so the divisor is positive even if the table
    // has duplicate ratios. Rows 2.0 and 1.5 with aspect 1.6 give 0.1 / 0.5 = 0.2, a fifth of the
    // way from the narrower row's offset.
    float coef = (a - rows[i].aspectRatio) / (rows[i - 1].aspectRatio - rows[i].aspectRatio);
    return AspectRatioSettings::GetInterpolatedSettings(rows[i], rows[i - 1], coef);
}
