#pragma once

#include <vector>

#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/mesh/Mesh.h"

// The low-poly sea behind the level as pure geometry: a flat-shaded sheet of equilateral
// triangles (no vertex shared, so each face shades flat) lifted and slid by 2D noise each frame.
namespace BackSeaGeometry {

// The lattice: backSeaSize.x points across (x), backSeaSize.y along (z), triangle edge
// `seaEdgeSize` world units; (W - 1) x (L - 1) cells of two triangles, rows alternating their start
// between x = 0 and x = e/2. W <= 1 or L <= 1 gives an empty mesh. Normals and bounds are set.
Mesh BuildLattice(Vector2 backSeaSize, float seaEdgeSize);

// The distinct points of an animated sheet. The mesh shares no vertex between triangles, but the
// vertices of neighbouring triangles at one lattice point have the same rest and current position,
// bit for bit, and each frame moves a vertex by a function of just those two, so they stay equal:
// the frame computes each point once (an inner point is a corner of six triangles) and copies it.
struct SheetPoints {
    std::vector<Vector3> rest;       // rest position of each point
    std::vector<Vector3> current;    // its position in the last frame
    std::vector<int> pointOfVertex;  // mesh vertex i shows point pointOfVertex[i]
};

// Groups the first min(vertices, initialVertsPos) vertices of `mesh` into points.
SheetPoints SharePoints(const Mesh& mesh, const std::vector<Vector3>& initialVertsPos);

// One animation frame. For every point v (current, already animated) with rest position p:
// y = PerlinNoise(s v.x + offset, s v.z + offset) * seaSmoothScale,
// n = 0.6 PerlinNoise(s v.x - 0.3 offset, s v.z - 0.3 offset), new position (p.x + n, y, p.z - n);
// every vertex of the point is set to it. Normals are recalculated (flat: one face normal per
// triangle). Vertices that belong to no point are left alone.
void AnimateFrame(Mesh& mesh, SheetPoints& points, float offset, float seaSmooth, float seaSmoothScale);

}  // namespace BackSeaGeometry
