/*
 * Checks the noise function and the random generator by their properties instead of stored values.
 * Noise is sampled over grids for range, repeatability and smoothness, then compared with a plain
 * reference implementation. The generator is one shared sequence, so the tests seed it or restore
 * its state before expecting equal draws.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "engine/core/PerlinNoise.h"
#include "engine/core/Random.h"
#include "tests/support/PerlinNoiseReference.h"

TEST(PerlinNoise, StaysInRangeIsDeterministicAndSmooth) {
    // Each starts at the opposite end of the range, so the first sample replaces both.
    float lo = 1.0f, hi = 0.0f;
    for (int i = 0; i < 200; ++i) {
        for (int j = 0; j < 200; ++j) {
            float x = i * 0.173f - 17.0f, y = j * 0.211f - 3.0f;
            float n = Mathf::PerlinNoise(x, y);
            ASSERT_GE(n, 0.0f);
            ASSERT_LE(n, 1.0f);
            EXPECT_EQ(n, Mathf::PerlinNoise(x, y));
            EXPECT_LT(std::fabs(Mathf::PerlinNoise(x + 0.001f, y) - n), 0.01f) << "smooth";
            lo = std::min(lo, n);
            hi = std::max(hi, n);
        }
    }
    EXPECT_LT(lo, 0.25f) << "uses the range";
    EXPECT_GT(hi, 0.75f);
    // Whole-number coordinates are lattice points, where the noise sits at the middle of its
    // range.
    EXPECT_FLOAT_EQ(Mathf::PerlinNoise(3.0f, 7.0f), 0.5f);
}

TEST(PerlinNoise, MatchesThePlainForm) {
    // Negative and positive cells, lattice points, the 256-cell wrap and far-away coordinates
    // (the sea's offset grows for as long as a level runs).
    for (float base : {-300.0f, -1.0f, 0.0f, 254.5f, 4096.0f, 60000.0f}) {
        for (int i = 0; i < 64; ++i) {
            for (int j = 0; j < 64; ++j) {
                // With base 254.5, x runs to about 263.1 and so crosses the wrap at 256.
                const float x = base + static_cast<float>(i) * 0.137f, y = base * 0.5f + static_cast<float>(j) * 0.251f;
                ASSERT_NEAR(Mathf::PerlinNoise(x, y), reference::PerlinNoise(x, y), 1e-6f) << x << ", " << y;
            }
        }
    }
}

TEST(Random, SeedRepeatsTheSequenceAndRangesHoldTheirBounds) {
    Random::InitState(1234);
    std::vector<int> first;
    for (int i = 0; i < 20; ++i) first.push_back(Random::Range(0, 1000));
    Random::InitState(1234);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(Random::Range(0, 1000), first[static_cast<std::size_t>(i)]);

    std::set<int> seen;
    for (int i = 0; i < 1000; ++i) {
        // The int range leaves out its upper bound, giving the five values -2 to 2; the float
        // range below may return its own.
        int v = Random::Range(-2, 3);
        ASSERT_GE(v, -2);
        ASSERT_LT(v, 3);
        seen.insert(v);
        float f = Random::Range(1.5f, 2.5f);
        ASSERT_GE(f, 1.5f);
        ASSERT_LE(f, 2.5f);
        float u = Random::value();
        ASSERT_GE(u, 0.0f);
        ASSERT_LE(u, 1.0f);
    }
    EXPECT_EQ(seen.size(), 5u);
    EXPECT_EQ(Random::Range(4, 4), 4);
    // Saved before the draw, so restoring it makes the next draw repeat a.
    Random::State s = Random::state();
    float a = Random::value();
    Random::SetState(s);
    EXPECT_EQ(Random::value(), a);
}
