/*
 * Turns linear progress into eased progress through one switch, with one closed formula per curve.
 * Evaluate first pins its input to 0..1 and returns the two ends untouched, so the formulas only
 * see values strictly between them. The bounce cases share OutBounce, and the back cases share the
 * C constants. Nothing is stored between calls.
 */
#include "engine/kit/Easing.h"

#include <algorithm>
#include <cmath>

#include "engine/math/Mathf.h"

namespace {

constexpr float C1 = 1.70158f;     // back overshoot
constexpr float C2 = C1 * 1.525f;  // back overshoot for in-out
// InBack is C3 * t^3 - C1 * t^2, so C3 has to stay C1 + 1 for the curve to reach 1 at t = 1.
constexpr float C3 = C1 + 1.0f;

// Four parabolas of the same steepness, each lifted so that neighbours meet at 1. The second spans
// 1/d to 2/d around 1.5/d: at either edge the offset is 0.5/d, n times its square is 0.25, and
// 0.25 + 0.75 = 1.
float OutBounce(float t) {
    constexpr float n = 7.5625f, d = 2.75f;
    if (t < 1.0f / d) return n * t * t;
    // The comma operator shifts t to the centre of this arc before the value is computed from it.
    if (t < 2.0f / d) return t -= 1.5f / d, n * t * t + 0.75f;
    if (t < 2.5f / d) return t -= 2.25f / d, n * t * t + 0.9375f;
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}

}  // namespace

float Evaluate(Ease ease, float t) {
    using Mathf::PI;
    t = std::clamp(t, 0.0f, 1.0f);
    // The elastic formulas miss the ends slightly: OutElastic would give about 1.0005 at t = 1.
    if (t == 0.0f || t == 1.0f) return t;  // exact ends for every curve
    switch (ease) {
        case Ease::Linear: return t;
        case Ease::InQuad: return t * t;
        case Ease::OutQuad: return 1.0f - (1.0f - t) * (1.0f - t);
        case Ease::InOutQuad: return t < 0.5f ? 2.0f * t * t : 1.0f - std::pow(-2.0f * t + 2.0f, 2.0f) / 2.0f;
        case Ease::InCubic: return t * t * t;
        case Ease::OutCubic: return 1.0f - std::pow(1.0f - t, 3.0f);
        case Ease::InOutCubic: return t < 0.5f ? 4.0f * t * t * t : 1.0f - std::pow(-2.0f * t + 2.0f, 3.0f) / 2.0f;
        case Ease::InSine: return 1.0f - std::cos(t * PI / 2.0f);
        case Ease::OutSine: return std::sin(t * PI / 2.0f);
        case Ease::InOutSine: return -(std::cos(PI * t) - 1.0f) / 2.0f;
        case Ease::InBack: return C3 * t * t * t - C1 * t * t;
        case Ease::OutBack: return 1.0f + C3 * std::pow(t - 1.0f, 3.0f) + C1 * std::pow(t - 1.0f, 2.0f);
        case Ease::InOutBack:
            return t < 0.5f ? (std::pow(2.0f * t, 2.0f) * ((C2 + 1.0f) * 2.0f * t - C2)) / 2.0f
                            : (std::pow(2.0f * t - 2.0f, 2.0f) * ((C2 + 1.0f) * (t * 2.0f - 2.0f) + C2) + 2.0f) / 2.0f;
        case Ease::InElastic: {
            constexpr float c4 = 2.0f * Mathf::PI / 3.0f;
            return -std::pow(2.0f, 10.0f * t - 10.0f) * std::sin((t * 10.0f - 10.75f) * c4);
        }
        case Ease::OutElastic: {
            constexpr float c4 = 2.0f * Mathf::PI / 3.0f;
            return std::pow(2.0f, -10.0f * t) * std::sin((t * 10.0f - 0.75f) * c4) + 1.0f;
        }
        case Ease::InOutElastic: {
            constexpr float c5 = 2.0f * Mathf::PI / 4.5f;
            return t < 0.5f ? -(std::pow(2.0f, 20.0f * t - 10.0f) * std::sin((20.0f * t - 11.125f) * c5)) / 2.0f
                            : (std::pow(2.0f, -20.0f * t + 10.0f) * std::sin((20.0f * t - 11.125f) * c5)) / 2.0f + 1.0f;
        }
        case Ease::InBounce: return 1.0f - OutBounce(1.0f - t);
        case Ease::OutBounce: return OutBounce(t);
        case Ease::InOutBounce:
            // Each half runs a full bounce at double speed and half height. For t = 0.25 the first
            // half gives (1 - OutBounce(0.5)) / 2 = (1 - 0.765625) / 2, about 0.117.
            return t < 0.5f ? (1.0f - OutBounce(1.0f - 2.0f * t)) / 2.0f : (1.0f + OutBounce(2.0f * t - 1.0f)) / 2.0f;
    }
    // Reached only by a value that is no enumerator of Ease, which is then treated as linear.
    return t;
}
