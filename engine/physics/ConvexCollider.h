#pragma once

#include <vector>

#include "engine/physics/Collider.h"

// The convex hull of a point set in local units (a pyramid: its apex and base corners), scaled
// by the object's scale. Fewer than one point collides with nothing.
class ConvexCollider final : public Collider {
public:
    const std::vector<Vector3>& points() const { return points_; }
    void SetPoints(std::vector<Vector3> points) {
        points_ = std::move(points);
        MarkShapeDirty();
    }

    // A square pyramid: base of `baseSize` x `baseSize` at y = baseY, apex at y = baseY + height.
    static std::vector<Vector3> PyramidPoints(float baseSize = 1.0f, float height = 1.0f, float baseY = -0.5f);

    std::unique_ptr<btCollisionShape> CreateShape(Vector3 scale) override;

private:
    std::vector<Vector3> points_ = PyramidPoints();
};
