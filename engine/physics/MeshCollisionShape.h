#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "engine/math/Vector3.h"
#include "engine/mesh/Mesh.h"

class btBvhTriangleMeshShape;

// A Bullet triangle-mesh shape over a private copy of a Mesh's arrays (no engine objects, so it
// is tested and benchmarked alone). The triangle list is taken once; when only vertices move the
// bounding-volume tree is refitted in place over the moved vertices instead of being rebuilt.
// The tree is rebuilt only when the mesh's topology version (or its vertex count) changes.
class MeshCollisionShape {
public:
    enum class Update {
        None,     // nothing changed since the last update
        Partial,  // moved vertices inside the tree's bounds: refitted the nodes they touch
        Full,     // a vertex left the tree's bounds: refitted the whole tree with new bounds
        Rebuilt,  // new topology: new tree
        Empty,    // no triangles: no shape
    };

    MeshCollisionShape();
    ~MeshCollisionShape();
    MeshCollisionShape(const MeshCollisionShape&) = delete;
    MeshCollisionShape& operator=(const MeshCollisionShape&) = delete;

    // Brings the shape up to `mesh` (refit, rebuild or nothing), in the mesh's own units. An
    // invalid mesh (index out of range) is refused: the shape keeps its last good state and the
    // result is None.
    Update Sync(const Mesh& mesh);
    // Always builds a new tree from `mesh` (what a refit saves; for comparisons and benchmarks).
    Update Rebuild(const Mesh& mesh);

    // The shape, or nullptr while the mesh is empty. Replaced (new pointer) by every rebuild; the
    // previous one stays alive until the rebuild after, so a holder can still let go of it.
    btBvhTriangleMeshShape* shape() const;
    std::uint64_t rebuildCount() const { return rebuildCount_; }

    // Nearest hit of the segment from `from` to `to` (shape space), as (point, normal, triangle).
    struct Hit {
        Vector3 point;
        Vector3 normal;
        int triangleIndex = -1;
        float fraction = 0.0f;  // 0 at `from`, 1 at `to`
    };
    std::optional<Hit> Raycast(Vector3 from, Vector3 to) const;

    // Box (shape space) over the vertices that moved in the last Sync (old and new
    // positions); empty (min > max) when none moved.
    Vector3 lastMovedMin() const { return movedMin_; }
    Vector3 lastMovedMax() const { return movedMax_; }

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::uint64_t rebuildCount_ = 0;
    Vector3 movedMin_{1, 1, 1};
    Vector3 movedMax_{-1, -1, -1};
};
