#include "game/ground/BackSeaGeometry.h"

#include <algorithm>
#include <cmath>

namespace BackSeaGeometry {

Mesh BuildLattice(Vector2 backSeaSize, float seaEdgeSize) {
    const float e = seaEdgeSize;
    const float b = std::sqrt(e * e - (e * 0.5f) * (e * 0.5f));  // row height, e * sqrt(3) / 2
    const float width = backSeaSize.x;
    const float length = backSeaSize.y;

    Mesh mesh;
    mesh.name = "BackSea";
    if (width > 1.0f && length > 1.0f) {
        const size_t cells = static_cast<size_t>(std::ceil(width - 1.0f) * std::ceil(length - 1.0f));
        mesh.vertices.reserve(cells * 6);
        mesh.triangles.reserve(cells * 6);
    }
    auto emit = [&mesh](Vector3 o, float ax, float az, float bx, float bz, float cx, float cz) {
        mesh.vertices.push_back(o + Vector3{ax, 0.0f, az});
        mesh.vertices.push_back(o + Vector3{bx, 0.0f, bz});
        mesh.vertices.push_back(o + Vector3{cx, 0.0f, cz});
        const int count = static_cast<int>(mesh.vertices.size());
        mesh.triangles.insert(mesh.triangles.end(), {count - 3, count - 2, count - 1});
    };

    Vector3 origin{};
    float d = 1.0f;
    for (int r = 0; static_cast<float>(r) < length; ++r) {
        for (int j = 0; static_cast<float>(j) < width; ++j) {
            if (!(static_cast<float>(j) < width - 1.0f && static_cast<float>(r) < length - 1.0f)) continue;
            const float x = static_cast<float>(j) * e;
            if (d > 0.0f) {
                emit(origin, x, 0.0f, x + e / 2, b, x + e, 0.0f);
                emit(origin, x + e, 0.0f, x + e / 2, b, x + 3 * e / 2, b);
            } else {
                emit(origin, x, 0.0f, x - e / 2, b, x + e / 2, b);
                emit(origin, x, 0.0f, x + e / 2, b, x + e, 0.0f);
            }
        }
        origin += Vector3{e / 2 * d, 0.0f, b};
        d = -d;
    }
    mesh.MarkTopologyChanged();
    mesh.RecalculateNormals();
    mesh.RecalculateBounds();
    return mesh;
}

void AnimateFrame(Mesh& mesh, const std::vector<Vector3>& initialVertsPos, float offset, float seaSmooth,
                  float seaSmoothScale, Noise2D noise) {
    const size_t count = std::min(mesh.vertices.size(), initialVertsPos.size());
    const float s = seaSmooth;
    const float slide = 0.3f * offset;
    Vector3* v = mesh.vertices.data();
    const Vector3* p = initialVertsPos.data();
    for (size_t i = 0; i < count; ++i) {
        // Both samples use the current (already slid) x and z; the slide is measured from rest.
        const float sx = s * v[i].x, sz = s * v[i].z;
        const float y = noise(sx + offset, sz + offset) * seaSmoothScale;
        const float n = 0.6f * noise(sx - slide, sz - slide);
        v[i] = Vector3{p[i].x + n, y, p[i].z - n};
    }
    // No vertex is shared, so each vertex's normal is its own triangle's face normal: one cross
    // product per triangle instead of the general accumulate-and-normalise pass.
    mesh.normals.resize(mesh.vertices.size());
    Vector3* normals = mesh.normals.data();
    const int* tris = mesh.triangles.data();
    for (size_t t = 0; t + 2 < mesh.triangles.size(); t += 3) {
        const int a = tris[t], b = tris[t + 1], c = tris[t + 2];
        const Vector3 n = Vector3::Cross(v[b] - v[a], v[c] - v[a]).normalized();
        normals[a] = n;
        normals[b] = n;
        normals[c] = n;
    }
    mesh.MarkChanged();
}

}  // namespace BackSeaGeometry
