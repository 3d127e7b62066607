#pragma once

// 2D gradient noise (Perlin's improved noise) with the common engine's Mathf.PerlinNoise shape:
// smooth, deterministic, about 0..1 (0.5 at integer lattice points). Lives beside Mathf.
namespace Mathf {
float PerlinNoise(float x, float y);
}  // namespace Mathf
