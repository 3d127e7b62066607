/*
 * Turns the point set into a Bullet hull, each point scaled before it is added, so a negative
 * scale mirrors the hull.
 */
#include "engine/physics/ConvexCollider.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/PhysicsInternal.h"

std::vector<Vector3> ConvexCollider::PyramidPoints(float baseSize, float height, float baseY) {
    const float h = baseSize * 0.5f;
    return {{-h, baseY, -h}, {h, baseY, -h}, {h, baseY, h}, {-h, baseY, h}, {0.0f, baseY + height, 0.0f}};
}

std::unique_ptr<btCollisionShape> ConvexCollider::CreateShape(Vector3 scale) {
    if (points_.empty()) return nullptr;
    auto shape = std::make_unique<btConvexHullShape>();
    // Passing false skips the bounding box update per point, so recalcLocalAabb must follow the
    // loop.
    for (const Vector3& p : points_) shape->addPoint(ToBt(Vector3::Scale(p, scale)), false);
    shape->recalcLocalAabb();
    return shape;
}
