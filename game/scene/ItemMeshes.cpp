/*
 * Generates the meshes by listing corner points and passing them through Tri, which settles the
 * winding, so the shape functions need not care about vertex order. Finish then names the mesh and
 * recomputes normals and bounds. Triangles share no vertices, which keeps the edges hard.
 */
#include "game/scene/ItemMeshes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Appends one triangle with its own vertices (flat shading), turned so that it faces away from
// `inside` (clockwise seen from outside, the engine's front).
void Tri(Mesh& m, Vector3 a, Vector3 b, Vector3 c, Vector3 inside) {
    // The normal is compared with the direction from `inside` to the triangle's centre; if they
    // point apart, swapping two corners flips it. `inside` must therefore lie behind the face, not
    // in its plane.
    Vector3 n = Vector3::Cross(b - a, c - a);
    Vector3 out = (a + b + c) * (1.0f / 3.0f) - inside;
    if (Vector3::Dot(n, out) < 0) std::swap(b, c);
    int base = static_cast<int>(m.vertices.size());
    m.vertices.insert(m.vertices.end(), {a, b, c});
    m.triangles.insert(m.triangles.end(), {base, base + 1, base + 2});
}

// Splits along the diagonal a-c, so the corners must run round the edge, not crosswise.
void Quad(Mesh& m, Vector3 a, Vector3 b, Vector3 c, Vector3 d, Vector3 inside) {
    Tri(m, a, b, c, inside);
    Tri(m, a, c, d, inside);
}

Mesh Finish(Mesh m, const char* name) {
    m.name = name;
    // The lists were filled directly, so the mesh is told before anything is derived from them.
    m.MarkTopologyChanged();
    m.RecalculateNormals();
    m.RecalculateBounds();
    return m;
}

}  // namespace

namespace ItemMeshes {

Mesh Box(Vector3 size) {
    Mesh m;
    Vector3 h = size * 0.5f;
    Vector3 c[8];
    // Bits 0, 1 and 2 of the index choose the positive side of x, y and z: corner 5 is +x, -y, +z.
    for (int i = 0; i < 8; ++i) c[i] = {(i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z};
    const int faces[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
    for (const auto& f : faces) Quad(m, c[f[0]], c[f[1]], c[f[2]], c[f[3]], {});
    return Finish(std::move(m), "Box");
}

Mesh Sphere(Vector3 size, int segments) {
    Mesh m;
    // Too few segments would not enclose a volume, hence the minimum of 6, which gives 3 rings.
    int seg = std::max(segments, 6);
    int rings = std::max(seg / 2, 3);
    auto point = [&](int ring, int s) {
        float theta = std::numbers::pi_v<float> * static_cast<float>(ring) / static_cast<float>(rings);
        float phi = 2.0f * std::numbers::pi_v<float> * static_cast<float>(s) / static_cast<float>(seg);
        return Vector3{std::sin(theta) * std::cos(phi) * size.x * 0.5f, std::cos(theta) * size.y * 0.5f,
                       std::sin(theta) * std::sin(phi) * size.z * 0.5f};
    };
    for (int r = 0; r < rings; ++r) {
        for (int s = 0; s < seg; ++s) {
            Vector3 a = point(r, s), b = point(r, s + 1), c = point(r + 1, s + 1), d = point(r + 1, s);
            // At a pole two corners of the patch coincide, so one of its triangles has no area and
            // is left out.
            if (r > 0) Tri(m, a, b, c, {});
            if (r < rings - 1) Tri(m, a, c, d, {});
        }
    }
    return Finish(std::move(m), "Sphere");
}

Mesh Cylinder(Vector3 size, int segments) {
    Mesh m;
    int seg = std::max(segments, 6);
    float hy = size.y * 0.5f;
    auto rim = [&](int s, float y) {
        float phi = 2.0f * std::numbers::pi_v<float> * static_cast<float>(s) / static_cast<float>(seg);
        return Vector3{std::cos(phi) * size.x * 0.5f, y, std::sin(phi) * size.z * 0.5f};
    };
    for (int s = 0; s < seg; ++s) {
        Vector3 a = rim(s, -hy), b = rim(s + 1, -hy), c = rim(s + 1, hy), d = rim(s, hy);
        Quad(m, a, b, c, d, {0, (a.y + c.y) * 0.5f, 0});
        Tri(m, {0, hy, 0}, d, c, {0, 0, 0});
        Tri(m, {0, -hy, 0}, a, b, {0, 0, 0});
    }
    return Finish(std::move(m), "Cylinder");
}

Mesh Pyramid(Vector3 size) {
    Mesh m;
    Vector3 h = size * 0.5f;
    Vector3 apex{0, h.y, 0};
    Vector3 b[4] = {{-h.x, -h.y, -h.z}, {h.x, -h.y, -h.z}, {h.x, -h.y, h.z}, {-h.x, -h.y, h.z}};
    // A quarter of the way up from the base, behind all four slopes: for height 2 that is y =
    // -0.5, with the base at -1.
    Vector3 inside{0, -h.y * 0.5f, 0};
    for (int i = 0; i < 4; ++i) Tri(m, apex, b[i], b[(i + 1) % 4], inside);
    Quad(m, b[0], b[1], b[2], b[3], {0, 0, 0});
    return Finish(std::move(m), "Pyramid");
}

}  // namespace ItemMeshes
