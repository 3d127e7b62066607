#pragma once

#include "engine/physics/Collider.h"

// A box, `size` local units (default 1 x 1 x 1) around `center`, scaled by the object's scale.
class BoxCollider final : public Collider {
public:
    Vector3 center() const { return center_; }
    void SetCenter(Vector3 c) {
        center_ = c;
        MarkShapeDirty();
    }
    Vector3 size() const { return size_; }
    void SetSize(Vector3 s) {
        size_ = s;
        MarkShapeDirty();
    }

    std::unique_ptr<btCollisionShape> CreateShape(Vector3 scale) override;
    Vector3 ShapeCenter() const override { return center_; }

private:
    Vector3 center_{};
    Vector3 size_{1, 1, 1};
};
