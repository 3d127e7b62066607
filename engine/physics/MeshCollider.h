#pragma once

#include <memory>

#include "engine/mesh/Mesh.h"
#include "engine/physics/Collider.h"
#include "engine/physics/MeshCollisionShape.h"

// A collider from a triangle mesh (two-sided; static ground, not for dynamic bodies). The mesh is
// shared with its renderer. Before every physics step and query the collider looks at the mesh's
// version: moved vertices refit the collision tree in place (cheap); a new topology rebuilds it.
// After a change, resting contacts with the mesh are dropped and bodies over the changed area
// are woken, so items fall where the ground has moved away from under them.
class MeshCollider final : public Collider {
public:
    MeshCollider();
    ~MeshCollider() override;

    const std::shared_ptr<Mesh>& sharedMesh() const { return mesh_; }
    // Sets the mesh (nullptr: collides with nothing). Setting the mesh it already has applies its
    // changes now (refit or rebuild) instead of at the next step.
    void SetSharedMesh(std::shared_ptr<Mesh> mesh);

    // Applies the mesh's changes now; returns what was done.
    MeshCollisionShape::Update Refresh();
    const MeshCollisionShape& collisionShape() const { return *shape_; }

    std::unique_ptr<btCollisionShape> CreateShape(Vector3 scale) override;
    void PreStep() override;

private:
    std::shared_ptr<Mesh> mesh_;
    std::unique_ptr<MeshCollisionShape> shape_;
    std::uint64_t seenVersion_ = 0;
};
