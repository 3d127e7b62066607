#pragma once

#include "engine/physics/Collider.h"

// An upright cylinder (axis along local y): `radius` (default 0.5) and `height` (default 2, the
// extent of the engine's built-in cylinder model) in local units around `center`, scaled by the
// object's scale (radius by the larger of x and z).
class CylinderCollider final : public Collider {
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
    float height() const { return height_; }
    void SetHeight(float h) {
        height_ = h;
        MarkShapeDirty();
    }

    std::unique_ptr<btCollisionShape> CreateShape(Vector3 scale) override;
    Vector3 ShapeCenter() const override { return center_; }

private:
    Vector3 center_{};
    float radius_ = 0.5f;
    float height_ = 2.0f;
};
