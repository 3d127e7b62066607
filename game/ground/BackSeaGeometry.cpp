/*
 * Builds a flat sheet of triangles and moves it like water. BuildLattice gives each triangle its
 * own three vertices for a faceted look, SharePoints finds the vertices that coincide, and
 * AnimateFrame computes the noise once per distinct point before copying it out to the vertices.
 * The points carry the sheet's current shape from frame to frame, so they must be built again if
 * the mesh gets other vertices.
 */
#include "game/ground/BackSeaGeometry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <unordered_map>

#include "engine/core/PerlinNoise.h"

namespace BackSeaGeometry {

// The size counts lattice points, not world units: a width of 10 gives 9 cells per row, each
// seaEdgeSize wide.
Mesh BuildLattice(Vector2 backSeaSize, float seaEdgeSize) {
    const float e = seaEdgeSize;
    const float b = std::sqrt(e * e - (e * 0.5f) * (e * 0.5f));  // row height, e * sqrt(3) / 2
    const float width = backSeaSize.x;
    const float length = backSeaSize.y;

    Mesh mesh;
    mesh.name = "BackSea";
    // Without this check a size below one could make the product negative, and converting that to
    // size_t is undefined. A size of 10.5 by 5 gives 10 * 4 = 40 cells, two triangles and so 240
    // vertices.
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
                // The corner order in all four calls makes the cross product of the first two
                // edges point to +y, so the sheet faces up. Swapping two corners would turn that
                // triangle over.
                emit(origin, x, 0.0f, x + e / 2, b, x + e, 0.0f);
                emit(origin, x + e, 0.0f, x + e / 2, b, x + 3 * e / 2, b);
            } else {
                emit(origin, x, 0.0f, x - e / 2, b, x + e / 2, b);
                emit(origin, x, 0.0f, x + e / 2, b, x + e, 0.0f);
            }
        }
        // Rows shift half an edge right and back again in turn: with an edge of 2 their x origins
        // are 0, 1, 0, 1. The two triangle patterns above match this, so neighbouring rows meet
        // along the same edges.
        origin += Vector3{e / 2 * d, 0.0f, b};
        d = -d;
    }
    mesh.MarkTopologyChanged();
    mesh.RecalculateNormals();
    mesh.RecalculateBounds();
    return mesh;
}

namespace {
// Compares floats by their bits, so equality and hash agree. Points that differ by a rounding
// error, or by 0 and -0, simply stay separate.
struct PointKey {
    std::array<std::uint32_t, 6> bits;
    bool operator==(const PointKey&) const = default;
};
struct PointKeyHash {
    std::size_t operator()(const PointKey& k) const {
        std::uint64_t h = 1469598103934665603ull;
        // A collision costs only time, because the map still compares the full key.
        for (std::uint32_t b : k.bits) h = (h ^ b) * 1099511628211ull;
        return static_cast<std::size_t>(h);
    }
};
PointKey KeyOf(Vector3 rest, Vector3 current) {
    PointKey k{};
    const float values[6] = {rest.x, rest.y, rest.z, current.x, current.y, current.z};
    for (int i = 0; i < 6; ++i) std::memcpy(&k.bits[static_cast<std::size_t>(i)], &values[i], sizeof(float));
    return k;
}
}  // namespace

SheetPoints SharePoints(const Mesh& mesh, const std::vector<Vector3>& initialVertsPos) {
    const size_t count = std::min(mesh.vertices.size(), initialVertsPos.size());
    SheetPoints points;
    points.pointOfVertex.reserve(count);
    std::unordered_map<PointKey, int, PointKeyHash> index;
    for (size_t i = 0; i < count; ++i) {
        // Rest and current position are both in the key because AnimateFrame computes the next
        // position from both; vertices equal in the two stay equal in later frames. The value
        // offered is the index the new point will get, and a known key keeps its old one.
        auto [at, added] = index.try_emplace(KeyOf(initialVertsPos[i], mesh.vertices[i]),
                                             static_cast<int>(points.rest.size()));
        if (added) {
            points.rest.push_back(initialVertsPos[i]);
            points.current.push_back(mesh.vertices[i]);
        }
        points.pointOfVertex.push_back(at->second);
    }
    return points;
}

void AnimateFrame(Mesh& mesh, SheetPoints& points, float offset, float seaSmooth, float seaSmoothScale) {
    const float s = seaSmooth;
    const float slide = 0.3f * offset;
    Vector3* c = points.current.data();
    const Vector3* p = points.rest.data();
    for (size_t i = 0, n = points.current.size(); i < n; ++i) {
        // Both samples use the current (already slid) x and z; the slide is measured from rest.
        const float sx = s * c[i].x, sz = s * c[i].z;
        const float y = Mathf::PerlinNoise(sx + offset, sz + offset) * seaSmoothScale;
        const float d = 0.6f * Mathf::PerlinNoise(sx - slide, sz - slide);
        // The height replaces the rest height instead of adding to it. For rest x 10 and z 5, a
        // second noise sample of 0.5 gives d = 0.3, so the point lies at x 10.3 and z 4.7.
        // Measuring from rest keeps the slide from adding up over the frames.
        c[i] = Vector3{p[i].x + d, y, p[i].z - d};
    }
    Vector3* v = mesh.vertices.data();
    const size_t count = std::min(points.pointOfVertex.size(), mesh.vertices.size());
    // Vertices beyond the shared points, if the two lists differ in length, keep their position.
    for (size_t i = 0; i < count; ++i) v[i] = c[points.pointOfVertex[i]];
    // No vertex is shared, so each vertex's normal is its own triangle's face normal: one cross
    // product per triangle instead of the general accumulate-and-normalise pass.
    mesh.normals.resize(mesh.vertices.size());
    Vector3* normals = mesh.normals.data();
    const int* tris = mesh.triangles.data();
    for (size_t t = 0; t + 2 < mesh.triangles.size(); t += 3) {
        const int a = tris[t], b = tris[t + 1], cc = tris[t + 2];
        const Vector3 n = Vector3::Cross(v[b] - v[a], v[cc] - v[a]).normalized();
        // Plain assignment works only while no two triangles use the same vertex; with a shared
        // one, the last triangle would win.
        normals[a] = n;
        normals[b] = n;
        normals[cc] = n;
    }
    mesh.MarkChanged();
}

}  // namespace BackSeaGeometry
