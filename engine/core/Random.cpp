/*
 * Draws integers, floats and points from one global xorshift state of four words. Next advances
 * that state on each draw, so the number and order of draws decide all later values for a seed.
 */
#include "engine/core/Random.h"

#include <algorithm>
#include <cmath>

#include "engine/math/Mathf.h"

namespace {
Random::State Seeded(std::uint32_t seed) {
    // Knuth's multiplier spreads one seed over the four words (as the common engine does).
    Random::State s{};
    s.s0 = seed;
    s.s1 = s.s0 * 1812433253u + 1u;
    s.s2 = s.s1 * 1812433253u + 1u;
    s.s3 = s.s2 * 1812433253u + 1u;
    // From an all-zero state xorshift would yield zero for ever.
    if ((s.s0 | s.s1 | s.s2 | s.s3) == 0) s.s0 = 1;
    return s;
}

Random::State g_state = Seeded(Random::kDefaultSeed);

std::uint32_t Next() {
    std::uint32_t t = g_state.s0 ^ (g_state.s0 << 11);
    g_state.s0 = g_state.s1;
    g_state.s1 = g_state.s2;
    g_state.s2 = g_state.s3;
    g_state.s3 = g_state.s3 ^ (g_state.s3 >> 19) ^ t ^ (t >> 8);
    return g_state.s3;
}
}  // namespace

void Random::InitState(std::uint32_t seed) { g_state = Seeded(seed); }
Random::State Random::state() { return g_state; }
void Random::SetState(State s) { g_state = s; }

int Random::Range(int minInclusive, int maxExclusive) {
    // Returns without a draw, so the sequence does not move.
    if (maxExclusive <= minInclusive) return minInclusive;
    // Widened to 64 bits because the span can exceed an int. Range(3, 7) has span 4, so a draw of
    // 10 gives 3 + 10 % 4 = 5.
    auto span = static_cast<std::uint32_t>(static_cast<std::int64_t>(maxExclusive) - minInclusive);
    return static_cast<int>(minInclusive + static_cast<std::int64_t>(Next() % span));
}

float Random::value() { return static_cast<float>(Next() & 0x7FFFFFu) / 8388607.0f; }

float Random::Range(float minInclusive, float maxInclusive) {
    return minInclusive + (maxInclusive - minInclusive) * value();
}

Vector2 Random::insideUnitCircle() {
    float angle = value() * 2.0f * Mathf::PI;
    // The root spreads points evenly by area: a draw of 0.25 gives r = 0.5, a circle with a
    // quarter of the area.
    float r = std::sqrt(value());
    return {r * std::cos(angle), r * std::sin(angle)};
}

Vector3 Random::onUnitSphere() {
    float z = Range(-1.0f, 1.0f);
    float angle = value() * 2.0f * Mathf::PI;
    // The max keeps rounding from passing a negative to sqrt; z = 0.6 gives r = 0.8.
    float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
    return {r * std::cos(angle), r * std::sin(angle), z};
}

// Volume grows with the cube of the radius, hence the cube root: 0.125 gives 0.5.
Vector3 Random::insideUnitSphere() { return onUnitSphere() * std::cbrt(value()); }
