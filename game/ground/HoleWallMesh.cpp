#include "game/ground/HoleWallMesh.h"

#include <algorithm>
#include <cmath>

#include "engine/math/Mathf.h"
#include "game/ground/PlaygroundGeometry.h"

namespace HoleWallMesh {

Mesh Build(int segmentsPerQuadrant, float depth) {
    const int perQuadrant = std::max(1, segmentsPerQuadrant);
    const int n = 4 * perQuadrant;
    const float radius = HOLE_DIAMETER * 0.5f;
    Mesh mesh;
    mesh.name = "HoleWall";
    mesh.vertices.reserve(static_cast<size_t>(2 * n));
    for (int ring = 0; ring < 2; ++ring) {
        const float y = ring == 0 ? 0.0f : -std::fabs(depth);
        for (int i = 0; i < n; ++i) {
            float x = 0.0f, z = 0.0f;
            if (i % perQuadrant == 0) {
                // Exactly on an axis: the ground's square opening meets the circle here.
                static constexpr float kAxis[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
                x = kAxis[i / perQuadrant][0] * radius;
                z = kAxis[i / perQuadrant][1] * radius;
            } else {
                const float a = 2.0f * Mathf::PI * static_cast<float>(i) / static_cast<float>(n);
                x = std::cos(a) * radius;
                z = std::sin(a) * radius;
            }
            mesh.vertices.push_back(Vector3{x, y, z});
        }
    }
    // Ring points run counter-clockwise seen from above; the triangles (top i, bottom i+1,
    // top i+1) and (top i, bottom i, bottom i+1) are then clockwise seen from the hole's axis,
    // so their fronts face inwards.
    mesh.triangles.reserve(static_cast<size_t>(6 * n));
    for (int i = 0; i < n; ++i) {
        const int t0 = i, t1 = (i + 1) % n, b0 = n + i, b1 = n + (i + 1) % n;
        mesh.triangles.insert(mesh.triangles.end(), {t0, b1, t1, t0, b0, b1});
    }
    mesh.MarkTopologyChanged();
    mesh.RecalculateNormals();
    mesh.RecalculateBounds();
    return mesh;
}

}  // namespace HoleWallMesh
