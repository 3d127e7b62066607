/*
 * Builds a Bullet cylinder along y from half extents; with default dimensions, scale (2, 3, -4)
 * gives radius 2 and half height 3.
 */
#include "engine/physics/CylinderCollider.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/PhysicsInternal.h"

std::unique_ptr<btCollisionShape> CylinderCollider::CreateShape(Vector3 scale) {
    const Vector3 s{std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)};
    float r = std::fabs(radius_) * std::max(s.x, s.z);
    float halfHeight = std::fabs(height_) * 0.5f * s.y;
    return std::make_unique<btCylinderShape>(btVector3(r, halfHeight, r));
}
