/*
 * Builds the Bullet sphere for a collider at its scaled size, ignoring signs.
 */
#include "engine/physics/SphereCollider.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/PhysicsInternal.h"

std::unique_ptr<btCollisionShape> SphereCollider::CreateShape(Vector3 scale) {
    const Vector3 s{std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)};
    // Radius 0.5 at scale (1, -3, 2) gives 1.5.
    return std::make_unique<btSphereShape>(std::fabs(radius_) * std::max({s.x, s.y, s.z}));
}
