/*
 * Derives normals and bounds from the vertex and triangle arrays and checks the indices;
 * RecalculateNormals indexes unchecked, so the triangles must already pass IsValid.
 */
#include "engine/mesh/Mesh.h"

void Mesh::RecalculateNormals() {
    normals.assign(vertices.size(), Vector3{});
    for (size_t i = 0; i + 2 < triangles.size(); i += 3) {
        int a = triangles[i], b = triangles[i + 1], c = triangles[i + 2];
        // Left unnormalised: its length is twice the triangle's area, so larger triangles weigh
        // more in the sum.
        Vector3 n = Vector3::Cross(vertices[b] - vertices[a], vertices[c] - vertices[a]);
        normals[a] += n;
        normals[b] += n;
        normals[c] += n;
    }
    for (Vector3& n : normals) n = n.normalized();
    MarkChanged();
}

void Mesh::RecalculateBounds() {
    if (vertices.empty()) {
        bounds_ = Bounds{};
        return;
    }
    // Starts at a real vertex so the origin isn't included by accident.
    Bounds b{vertices[0], Vector3{}};
    for (const Vector3& v : vertices) b.Encapsulate(v);
    bounds_ = b;
}

bool Mesh::IsValid() const {
    if (triangles.size() % 3 != 0) return false;
    for (int i : triangles)
        if (i < 0 || static_cast<size_t>(i) >= vertices.size()) return false;
    return true;
}
