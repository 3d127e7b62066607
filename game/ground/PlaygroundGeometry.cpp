#include "game/ground/PlaygroundGeometry.h"

#include <algorithm>

#include "engine/math/Mathf.h"

namespace {

// The four cells of the grid's rows are numbered 4c + r; the centre cell (5, 6, 9, 10) is the
// square opening and is left out.
constexpr int kGridTriangles[48] = {
    0, 1, 4,  1, 5,  4,  1, 2, 5,  2, 6,  5,  2, 3,  6,  3,  7,  6,  4,  5,  8,  5,  9,  8,
    6, 7, 10, 7, 11, 10, 8, 9, 12, 9, 13, 12, 9, 10, 13, 10, 14, 13, 10, 11, 14, 11, 15, 14,
};
constexpr int kGridVertexCount = 16;
constexpr int kGridIndexCount = 48;
// Corner of the square opening that each quadrant's fan closes on.
constexpr int kFanCorner[4] = {5, 9, 10, 6};

void AddUnique(std::vector<Vector3>& list, Vector3 v) {
    if (std::find(list.begin(), list.end(), v) == list.end()) list.push_back(v);
}

// Writes `value` into index slot `slot`, noting whether the stored index changed.
inline void WriteIndex(std::vector<int>& triangles, int slot, int value, bool& changed) {
    int& stored = triangles[static_cast<size_t>(slot)];
    if (stored != value) {
        stored = value;
        changed = true;
    }
}

}  // namespace

const std::vector<Vector3>& HoleRingQuadrants::operator[](int quadrant) const {
    switch (quadrant) {
        case 0: return bottomLeftVerts;
        case 1: return bottomRightVerts;
        case 2: return topRightVerts;
        default: return topLeftVerts;
    }
}

int HoleRingQuadrants::TotalCount() const {
    return static_cast<int>(bottomLeftVerts.size() + bottomRightVerts.size() + topRightVerts.size() +
                            topLeftVerts.size());
}

namespace PlaygroundGeometry {

HoleRingQuadrants SplitHoleRing(const Mesh& holeMesh) {
    HoleRingQuadrants q;
    for (const Vector3& v : holeMesh.vertices) {
        if (!(v.y > -0.01f)) continue;  // only the top ring joins
        // The conditions overlap by 0.01, so vertices on an axis join two lists.
        if (v.x <= 0.01f && v.z <= 0.01f) AddUnique(q.bottomLeftVerts, v);
        if (v.x >= -0.01f && v.z <= 0.01f) AddUnique(q.bottomRightVerts, v);
        if (v.x >= -0.01f && v.z >= -0.01f) AddUnique(q.topRightVerts, v);
        if (v.x <= 0.01f && v.z >= -0.01f) AddUnique(q.topLeftVerts, v);
    }
    auto ascending = [](const Vector3& a, const Vector3& b) { return a.x < b.x; };
    auto descending = [](const Vector3& a, const Vector3& b) { return a.x > b.x; };
    std::stable_sort(q.bottomLeftVerts.begin(), q.bottomLeftVerts.end(), ascending);
    std::stable_sort(q.bottomRightVerts.begin(), q.bottomRightVerts.end(), ascending);
    std::stable_sort(q.topRightVerts.begin(), q.topRightVerts.end(), descending);
    std::stable_sort(q.topLeftVerts.begin(), q.topLeftVerts.end(), descending);
    return q;
}

int PlaygroundVertexCount(const Mesh& holeMesh, const HoleRingQuadrants& ring) {
    return static_cast<int>(holeMesh.vertices.size()) + ring.TotalCount() + kGridVertexCount;
}

int PlaygroundIndexCount(const Mesh& holeMesh, const HoleRingQuadrants& ring) {
    // 48 grid indices, T wall indices and 3 (n - 1) per quadrant fan: 3N + T + 36.
    return 3 * ring.TotalCount() + static_cast<int>(holeMesh.triangles.size()) + kGridIndexCount - 12;
}

void AllocatePlaygroundMesh(Mesh& mesh, const Mesh& holeMesh, const HoleRingQuadrants& ring) {
    mesh.Clear();
    mesh.vertices.assign(static_cast<size_t>(PlaygroundVertexCount(holeMesh, ring)), Vector3{});
    mesh.triangles.assign(static_cast<size_t>(std::max(0, PlaygroundIndexCount(holeMesh, ring))), 0);
    mesh.MarkTopologyChanged();
}

void WritePlaygroundPart(Mesh& mesh, const Mesh& holeMesh, const HoleRingQuadrants& ring, const PlaygroundPartParams& p,
                         bool& needRecalculateNormals) {
    const int wallVertexCount = static_cast<int>(holeMesh.vertices.size());
    const int wallIndexCount = static_cast<int>(holeMesh.triangles.size());
    if (static_cast<int>(mesh.vertices.size()) != PlaygroundVertexCount(holeMesh, ring) ||
        static_cast<int>(mesh.triangles.size()) != PlaygroundIndexCount(holeMesh, ring)) {
        AllocatePlaygroundMesh(mesh, holeMesh, ring);
    }

    const Vector3 h = p.holePosition;
    const float half = p.holeHalf;
    const float z0 = p.zOffset;
    const float z1 = p.zOffset + PLAYGROUND_HEIGHT;
    auto clampZ = [z0, z1](float z) { return z < z0 ? z0 : (z > z1 ? z1 : z); };

    Vector3* verts = mesh.vertices.data();
    std::vector<int>& tris = mesh.triangles;
    bool indicesChanged = false;

    // 1. Grid vertices: column c over x, row r over z. x is not clamped: steering keeps the hole
    //    within [0.5, 5]. A hole beyond this part's z range collapses rows 1 and 2 onto an edge.
    const float xs[4] = {0.0f, h.x - half, h.x + half, PLAYGROUND_WIDTH};
    const float zs[4] = {z0, clampZ(h.z - half), clampZ(h.z + half), z1};
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) verts[4 * c + r] = Vector3{xs[c], 0.0f, zs[r]};

    // 2. Grid triangles.
    for (int k = 0; k < kGridIndexCount; ++k) WriteIndex(tris, k, kGridTriangles[k], indicesChanged);

    // 3. Walls.
    if (p.stopVerticalMeshGen || !p.initialGeneration) {
        if (p.stopVerticalMeshGen) {
            for (int i = 0; i < wallVertexCount; ++i) verts[kGridVertexCount + i] = Vector3{};
        } else {
            const Vector3* wall = holeMesh.vertices.data();
            for (int i = 0; i < wallVertexCount; ++i) verts[kGridVertexCount + i] = wall[i] + h;
        }
        const int* wallTris = holeMesh.triangles.data();
        for (int k = 0; k < wallIndexCount; ++k)
            WriteIndex(tris, kGridIndexCount + k, wallTris[k] + kGridVertexCount, indicesChanged);
    }
    // else: initial generation with walls on leaves both ranges as they were.

    // 4. Rim and fans: each quadrant's ring points, clamped in z to this part, fanned onto the
    //    matching corner of the square opening.
    int slot = kGridVertexCount + wallVertexCount;
    int indexSlot = kGridIndexCount + wallIndexCount;
    for (int quadrant = 0; quadrant < 4; ++quadrant) {
        const std::vector<Vector3>& list = ring[quadrant];
        const int corner = kFanCorner[quadrant];
        for (size_t i = 0; i < list.size(); ++i) {
            Vector3 v = list[i] + h;
            v.z = clampZ(v.z);
            verts[slot + static_cast<int>(i)] = v;
            if (i > 0) {
                WriteIndex(tris, indexSlot++, slot + static_cast<int>(i) - 1, indicesChanged);
                WriteIndex(tris, indexSlot++, slot + static_cast<int>(i), indicesChanged);
                WriteIndex(tris, indexSlot++, corner, indicesChanged);
            }
        }
        slot += static_cast<int>(list.size());
    }

    // 5. Hand the mesh on: vertices moved (always), triangles only if an index changed.
    if (indicesChanged) {
        mesh.MarkTopologyChanged();
    } else {
        mesh.MarkChanged();
    }
    if (needRecalculateNormals) {
        mesh.RecalculateNormals();
        mesh.RecalculateBounds();
        needRecalculateNormals = false;
    }
}

void WriteConnectingPath(Mesh& mesh, Vector3 holePosition, float holeHalf) {
    constexpr float zNear = PLAYGROUND_HEIGHT;
    constexpr float zFar = SECOND_PLAYGROUND_Z;
    const float zs[4] = {zNear, Mathf::Clamp(holePosition.z - holeHalf, zNear, zFar),
                         Mathf::Clamp(holePosition.z + holeHalf, zNear, zFar), zFar};
    const float xLeft = PLAYGROUND_WIDTH * 0.5f - holeHalf;
    const float xRight = PLAYGROUND_WIDTH * 0.5f + holeHalf;
    static const std::vector<int> kStripTriangles = {0, 1, 4, 1, 5, 4, 2, 3, 6, 3, 7, 6};

    mesh.vertices.resize(8);
    for (int r = 0; r < 4; ++r) {
        mesh.vertices[static_cast<size_t>(r)] = Vector3{xLeft, 0.0f, zs[r]};
        mesh.vertices[static_cast<size_t>(4 + r)] = Vector3{xRight, 0.0f, zs[r]};
    }
    if (mesh.triangles != kStripTriangles) {
        mesh.SetTriangles(kStripTriangles);
    } else {
        mesh.MarkChanged();
    }
    mesh.RecalculateNormals();
    mesh.RecalculateBounds();
}

int GroundPointForAroundHoleTriangle(int k, const HoleRingQuadrants& ring) {
    const int n1 = static_cast<int>(ring.bottomLeftVerts.size());
    const int n2 = static_cast<int>(ring.bottomRightVerts.size());
    const int n3 = static_cast<int>(ring.topRightVerts.size());
    if (k < n1 - 1) return 5;
    if (k < n1 + n2 - 2) return 9;
    if (k < n1 + n2 + n3 - 3) return 10;
    return 6;
}

}  // namespace PlaygroundGeometry
