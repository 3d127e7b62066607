#pragma once

#include "engine/math/Vector3.h"

class Collider;
class Rigidbody;

// What a ray query hit. `collider` is valid until the end of the frame.
struct RaycastHit {
    Vector3 point;          // world position of the hit
    Vector3 normal;         // world normal of the surface hit (unit length)
    float distance = 0.0f;  // world units from the ray's origin
    Collider* collider = nullptr;
    int triangleIndex = -1;  // triangle of a MeshCollider that was hit, else -1

    Rigidbody* rigidbody() const;
};
