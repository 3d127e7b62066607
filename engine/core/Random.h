#pragma once

#include <cstdint>

#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

// The global random generator of the game (the common engine's Random): xorshift128, seedable,
// deterministic for a seed. Main thread only.
class Random {
public:
    struct State {
        std::uint32_t s0, s1, s2, s3;
    };

    // The seed of the state at start-up and after Engine::ResetForTests.
    static constexpr std::uint32_t kDefaultSeed = 0x5EEDu;

    static void InitState(std::uint32_t seed);
    static State state();
    static void SetState(State s);

    // [minInclusive, maxExclusive); minInclusive when max <= min.
    static int Range(int minInclusive, int maxExclusive);
    // [minInclusive, maxInclusive].
    static float Range(float minInclusive, float maxInclusive);
    // [0, 1].
    static float value();
    static Vector2 insideUnitCircle();
    static Vector3 insideUnitSphere();
    static Vector3 onUnitSphere();
};
