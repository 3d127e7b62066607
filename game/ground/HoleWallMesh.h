#pragma once

#include "engine/mesh/Mesh.h"

// The hole's wall: an open cylinder in the hole's own coordinates, centred on the origin, top ring
// at y = 0 with radius 0.5, walls going down to y = -depth, faces pointing inwards (seen from
// inside the hole). The ground generator uses only its top ring; the rest is what falling items
// slide along.
namespace HoleWallMesh {

// `segmentsPerQuadrant` segments per quarter circle (at least 1), so the top ring has
// 4 * segmentsPerQuadrant distinct points and each quadrant list of the ground generator holds
// segmentsPerQuadrant + 1 of them. The four axis points are placed exactly on the axes.
// Vertices: 2 * 4 * segmentsPerQuadrant (top ring, then bottom ring); indices: 6 per segment.
Mesh Build(int segmentsPerQuadrant = 7, float depth = 1.5f);

}  // namespace HoleWallMesh
