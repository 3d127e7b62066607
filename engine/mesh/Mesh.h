#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/math/Bounds.h"
#include "engine/math/Color.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

// A triangle mesh as plain data, shared by rendering and mesh colliders. The world is left-handed
// (x right, y up, z forward, as in the engine the game was designed for); a triangle is front-facing
// when its vertices run clockwise seen from the front, so RecalculateNormals points out of the front.
//
// Whoever edits the arrays calls MarkChanged() (or one of the setters) afterwards: the renderer
// re-uploads and a mesh collider refits when `version()` differs from what they last saw.
// `topologyVersion()` changes only when the triangle list changes, so a collider can tell a cheap
// refit (vertices moved) from a rebuild (triangles changed).
class Mesh {
public:
    std::string name;
    std::vector<Vector3> vertices;
    std::vector<Vector3> normals;  // empty or one per vertex
    std::vector<Vector2> uv;       // empty or one per vertex
    std::vector<Color> colors;     // empty or one per vertex
    std::vector<int> triangles;    // three vertex indices per triangle

    void SetVertices(std::vector<Vector3> v) {
        vertices = std::move(v);
        MarkChanged();
    }
    void SetTriangles(std::vector<int> t) {
        triangles = std::move(t);
        MarkTopologyChanged();
    }
    void Clear() {
        vertices.clear();
        normals.clear();
        uv.clear();
        colors.clear();
        triangles.clear();
        MarkTopologyChanged();
    }

    // Smooth normals: each vertex gets the normalised sum of its triangles' face normals.
    void RecalculateNormals();
    void RecalculateBounds();
    const Bounds& bounds() const { return bounds_; }

    void MarkChanged() { ++version_; }
    void MarkTopologyChanged() {
        ++version_;
        ++topologyVersion_;
    }
    std::uint64_t version() const { return version_; }
    std::uint64_t topologyVersion() const { return topologyVersion_; }

    // True when every index is in range and the index count is a multiple of three.
    bool IsValid() const;

private:
    Bounds bounds_;
    std::uint64_t version_ = 1;
    std::uint64_t topologyVersion_ = 1;
};
