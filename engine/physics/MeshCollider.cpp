#include "engine/physics/MeshCollider.h"

#include <algorithm>

#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/PhysicsWorld.h"

MeshCollider::MeshCollider() : shape_(std::make_unique<MeshCollisionShape>()) {}

// Let the world drop the wrapper before shape_ frees the tree it wraps (the base destructor
// runs only after shape_ is gone).
MeshCollider::~MeshCollider() {
    if (state().world) state().world->Unregister(this);
}

void MeshCollider::SetSharedMesh(std::shared_ptr<Mesh> mesh) {
    if (mesh == mesh_) {
        Refresh();
        return;
    }
    mesh_ = std::move(mesh);
    seenVersion_ = 0;
    if (mesh_) {
        shape_->Rebuild(*mesh_);
        seenVersion_ = mesh_->version();
    } else {
        shape_->Rebuild(Mesh{});  // retires the old tree; the world's wrapper is replaced below
    }
    MarkShapeDirty();
}

MeshCollisionShape::Update MeshCollider::Refresh() {
    if (!mesh_ || mesh_->version() == seenVersion_) return MeshCollisionShape::Update::None;
    seenVersion_ = mesh_->version();
    const MeshCollisionShape::Update update = shape_->Sync(*mesh_);
    switch (update) {
        case MeshCollisionShape::Update::Rebuilt:
        case MeshCollisionShape::Update::Empty:
            MarkShapeDirty();  // the world's wrapper must point at the new tree
            break;
        case MeshCollisionShape::Update::Partial:
        case MeshCollisionShape::Update::Full:
            if (state().world && gameObject()) {
                // The changed box in world space (corners through the object's transform).
                Transform* t = transform();
                Vector3 lo = shape_->lastMovedMin(), hi = shape_->lastMovedMax();
                Vector3 wlo{1e30f, 1e30f, 1e30f}, whi{-1e30f, -1e30f, -1e30f};
                for (int i = 0; i < 8; ++i) {
                    Vector3 p = t->TransformPoint(
                        {(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z});
                    wlo = {std::min(wlo.x, p.x), std::min(wlo.y, p.y), std::min(wlo.z, p.z)};
                    whi = {std::max(whi.x, p.x), std::max(whi.y, p.y), std::max(whi.z, p.z)};
                }
                state().world->MeshChanged(this, wlo, whi);
            }
            break;
        case MeshCollisionShape::Update::None: break;
    }
    return update;
}

void MeshCollider::PreStep() { Refresh(); }

std::unique_ptr<btCollisionShape> MeshCollider::CreateShape(Vector3 scale) {
    btBvhTriangleMeshShape* tree = shape_->shape();
    if (!tree) return nullptr;
    return std::make_unique<btScaledBvhTriangleMeshShape>(tree, ToBt(scale));
}
