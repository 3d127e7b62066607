#pragma once

#include <cstdint>

// 2D gradient noise (Perlin's improved noise) with the common engine's Mathf.PerlinNoise shape:
// smooth, deterministic, about 0..1 (0.5 at integer lattice points). Lives beside Mathf.
//
// Defined here so loops over many samples (the back sea takes two per lattice point and frame)
// inline it: no call, no branch (floor, gradient choice and clamp are arithmetic and table
// reads), a few nanoseconds a sample.
namespace Mathf {

namespace perlin_detail {
// Ken Perlin's reference permutation.
extern const std::uint8_t kPerm[256];
// Eight gradient directions in the plane, indexed by the low three bits of the hash.
inline constexpr float kGradX[8] = {1.0f, -1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 0.0f, 0.0f};
inline constexpr float kGradY[8] = {1.0f, 1.0f, -1.0f, -1.0f, 0.0f, 0.0f, 1.0f, -1.0f};

inline int P(int i) { return kPerm[i & 255]; }
inline float Fade(float t) { return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f); }
inline float Lerp(float a, float b, float t) { return a + (b - a) * t; }
inline float Grad(int hash, float x, float y) { return kGradX[hash & 7] * x + kGradY[hash & 7] * y; }
// floor() without the library call: truncate, then step down for negative fractions.
inline long long Floor(float x) {
    const long long i = static_cast<long long>(x);
    return i - (x < static_cast<float>(i) ? 1 : 0);
}
}  // namespace perlin_detail

inline float PerlinNoise(float x, float y) {
    using namespace perlin_detail;
    const long long ix = Floor(x), iy = Floor(y);
    const int xi = static_cast<int>(ix & 255);
    const int yi = static_cast<int>(iy & 255);
    x -= static_cast<float>(ix);
    y -= static_cast<float>(iy);
    const float u = Fade(x);
    const float v = Fade(y);
    const int a = P(xi) + yi, b = P(xi + 1) + yi;
    const int aa = P(a), ab = P(a + 1), ba = P(b), bb = P(b + 1);
    const float n = Lerp(Lerp(Grad(aa, x, y), Grad(ba, x - 1.0f, y), u),
                         Lerp(Grad(ab, x, y - 1.0f), Grad(bb, x - 1.0f, y - 1.0f), u), v);
    // n lies in about [-1, 1]; map to [0, 1] and clamp the rare overshoot.
    const float r = (n + 1.0f) * 0.5f;
    return r < 0.0f ? 0.0f : (r > 1.0f ? 1.0f : r);
}

}  // namespace Mathf
