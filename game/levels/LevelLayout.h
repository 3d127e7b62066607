#pragma once

#include "engine/math/Vector3.h"

// The fixed world layout every level is authored against (world units; x across, z along the
// level, y up). The ground generator, steering and level controller use the same numbers.
namespace LevelLayout {

inline constexpr float PlaygroundWidth = 5.5f;                          // x from 0
inline constexpr float PlaygroundDepth = 9.5f;                          // z extent of each playground
inline constexpr float GroundsOffset = 6.0f;                            // connecting strip length
inline constexpr float SecondStageZ = PlaygroundDepth + GroundsOffset;  // 15.5
inline constexpr float WorldEndZ = SecondStageZ + PlaygroundDepth;      // 25
inline constexpr float HoleDiameter = 1.0f;
inline constexpr float HoleRadius = HoleDiameter * 0.5f;
inline constexpr float PlaygroundCenterX = PlaygroundWidth * 0.5f;  // 2.75
inline constexpr float HoleStartOffsetZ = 0.6f;
inline constexpr Vector3 HoleStart{PlaygroundCenterX, 0.0f, HoleStartOffsetZ};
// Where the stage transfer leaves the hole on the second playground.
inline constexpr Vector3 SecondStageHoleStart{PlaygroundCenterX, 0.0f, SecondStageZ + HoleStartOffsetZ};
// Steering keeps the hole's centre inside these stage-local bounds.
inline constexpr float HoleMinX = 0.5f;
inline constexpr float HoleMaxX = 5.0f;
inline constexpr float HoleMinZ = 0.5f;
inline constexpr float HoleMaxZ = 9.0f;

// Stage of an item by its z: 1 below 9.5, 2 above 15.5, 0 in the connecting strip (either
// boundary included), which counts for neither stage.
inline constexpr int StageOfZ(float z) {
    if (z < PlaygroundDepth) return 1;
    if (z > SecondStageZ) return 2;
    return 0;
}

}  // namespace LevelLayout
