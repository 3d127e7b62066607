#pragma once

#include <vector>

#include "engine/math/Vector3.h"
#include "engine/mesh/Mesh.h"

// World layout of the level, in world units: x across (0 .. 5.5), z along the level, y up.
// The first playground spans z 0 .. 9.5, the connecting strip z 9.5 .. 15.5 and the second
// playground z 15.5 .. 25.
inline constexpr float PLAYGROUND_WIDTH = 5.5f;
inline constexpr float PLAYGROUND_HEIGHT = 9.5f;
inline constexpr float GROUNDS_OFFSET = 6.0f;
inline constexpr float HOLE_INITIAL_OFFSET_Z = 0.6f;
inline constexpr float HOLE_DIAMETER = 1.0f;
inline constexpr float SECOND_PLAYGROUND_Z = PLAYGROUND_HEIGHT + GROUNDS_OFFSET;  // 15.5

// The hole wall mesh's top-ring vertices (y > -0.01) split into four quadrants. Read in the
// order bottom-left, bottom-right, top-right, top-left the lists run once around the ring,
// starting at (-0.5, 0) and passing (0, -0.5), (0.5, 0), (0, 0.5); each axis point ends one list
// and starts the next. Coordinates are the hole mesh's own (centred on the origin).
struct HoleRingQuadrants {
    std::vector<Vector3> bottomLeftVerts;
    std::vector<Vector3> bottomRightVerts;
    std::vector<Vector3> topRightVerts;
    std::vector<Vector3> topLeftVerts;

    // The lists in ring order (bottom-left, bottom-right, top-right, top-left).
    const std::vector<Vector3>& operator[](int quadrant) const;
    // N = n1 + n2 + n3 + n4.
    int TotalCount() const;
};

// What one playground rewrite needs to know about the hole and the run.
struct PlaygroundPartParams {
    Vector3 holePosition;              // world position of the hole (its top ring centre)
    float holeHalf = 0.5f;             // half the opening width
    float zOffset = 0.0f;              // 0 for the first playground, 15.5 for the second
    bool initialGeneration = false;    // leave the wall ranges as they are
    bool stopVerticalMeshGen = false;  // collapse the walls to the origin
};

// Pure geometry of the ground around the hole: no engine objects, so it is tested and
// benchmarked on plain meshes. Every triangle written runs clockwise seen from above (front
// face up).
namespace PlaygroundGeometry {

// Splits the top ring of `holeMesh` by quadrant (exact duplicates dropped) and sorts each list
// so that the four run once around the ring.
HoleRingQuadrants SplitHoleRing(const Mesh& holeMesh);

// Vertex and index counts of a playground mesh: V + N + 16 and 3N + T + 36.
int PlaygroundVertexCount(const Mesh& holeMesh, const HoleRingQuadrants& ring);
int PlaygroundIndexCount(const Mesh& holeMesh, const HoleRingQuadrants& ring);

// Gives `mesh` the playground layout with every vertex and index zero (a new topology).
void AllocatePlaygroundMesh(Mesh& mesh, const Mesh& holeMesh, const HoleRingQuadrants& ring);

// Rewrites one playground mesh in place for the hole position: the 3 x 3 grid with the centre
// cell open, the hole's walls (placed, collapsed or left alone), and the fan rim that rounds the
// square opening into the hole's circle. The vertex and index layout never changes, so a mesh
// collider can refit instead of rebuilding; the topology version moves only if an index value
// actually changed (first write after allocation). When `needRecalculateNormals` is set, normals
// and bounds are recalculated and the flag is cleared. A mesh whose size does not match the
// layout is reallocated first.
void WritePlaygroundPart(Mesh& mesh, const Mesh& holeMesh, const HoleRingQuadrants& ring,
                         const PlaygroundPartParams& params, bool& needRecalculateNormals);

// Rewrites the connecting strip (8 vertices, 4 triangles): a strip one hole-diameter wide along
// the centre line from z 9.5 to 15.5, open where the hole is. Normals are recalculated.
void WriteConnectingPath(Mesh& mesh, Vector3 holePosition, float holeHalf);

// Corner vertex (5, 9, 10 or 6) of the k-th fan triangle of a playground mesh.
int GroundPointForAroundHoleTriangle(int triangleIndex, const HoleRingQuadrants& ring);

}  // namespace PlaygroundGeometry
