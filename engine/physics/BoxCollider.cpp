/*
 * Builds the Bullet box from half extents: size 2 under scale -3 gives 3, the absolute values
 * keeping mirrored objects positive.
 */
#include "engine/physics/BoxCollider.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/PhysicsInternal.h"

namespace {
Vector3 Abs(Vector3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }
}  // namespace

std::unique_ptr<btCollisionShape> BoxCollider::CreateShape(Vector3 scale) {
    Vector3 half = Vector3::Scale(Abs(size_), Abs(scale)) * 0.5f;
    auto shape = std::make_unique<btBoxShape>(ToBt(half));
    return shape;
}
