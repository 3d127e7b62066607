#pragma once

// Easing curves for tweens: each maps progress t in 0..1 to an eased value with f(0) = 0 and
// f(1) = 1 (back and elastic overshoot in between). Formulas follow the common easings set.
enum class Ease {
    Linear,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InSine,
    OutSine,
    InOutSine,
    InBack,
    OutBack,
    InOutBack,
    InElastic,
    OutElastic,
    InOutElastic,
    InBounce,
    OutBounce,
    InOutBounce,
};

// t is clamped to 0..1; the end points are exact.
float Evaluate(Ease ease, float t);
