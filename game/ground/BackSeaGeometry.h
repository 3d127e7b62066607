#pragma once

#include <vector>

#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/mesh/Mesh.h"

// The low-poly sea behind the level as pure geometry: a flat-shaded sheet of equilateral
// triangles (no vertex shared, so each face shades flat) lifted and slid by 2D noise each frame.
namespace BackSeaGeometry {

// 2D noise with values of about 0 .. 1 (the engine's Perlin noise in the game).
using Noise2D = float (*)(float u, float v);

// The lattice: backSeaSize.x points across (x), backSeaSize.y along (z), triangle edge
// `seaEdgeSize` world units; (W - 1) x (L - 1) cells of two triangles, rows alternating their start
// between x = 0 and x = e/2. W <= 1 or L <= 1 gives an empty mesh. Normals and bounds are set.
Mesh BuildLattice(Vector2 backSeaSize, float seaEdgeSize);

// One animation frame. For every vertex v (current, already animated) with rest position p:
// y = noise(s v.x + offset, s v.z + offset) * seaSmoothScale, n = 0.6 noise(s v.x - 0.3 offset,
// s v.z - 0.3 offset), new position (p.x + n, y, p.z - n). Normals are recalculated (flat: the
// lattice shares no vertex).
// Vertices beyond `initialVertsPos` are left alone.
void AnimateFrame(Mesh& mesh, const std::vector<Vector3>& initialVertsPos, float offset, float seaSmooth,
                  float seaSmoothScale, Noise2D noise);

}  // namespace BackSeaGeometry
