#pragma once

#include "engine/physics/Collider.h"

// A sphere of `radius` local units (default 0.5) around `center`; the radius scales with the
// largest axis of the object's scale.
class SphereCollider final : public Collider {
public:
    Vector3 center() const { return center_; }
    void SetCenter(Vector3 c) {
        center_ = c;
        MarkShapeDirty();
    }
    float radius() const { return radius_; }
    void SetRadius(float r) {
        radius_ = r;
        MarkShapeDirty();
    }

    std::unique_ptr<btCollisionShape> CreateShape(Vector3 scale) override;
    Vector3 ShapeCenter() const override { return center_; }

private:
    Vector3 center_{};
    float radius_ = 0.5f;
};
