#pragma once

#include <cstdint>

#include "engine/math/Vector3.h"
#include "engine/physics/LayerMask.h"
#include "engine/physics/RaycastHit.h"

// Process-wide physics settings and queries (the common engine's Physics): gravity, the layer
// collision matrix, ray casts against the current PhysicsWorld. Main thread only.
class Physics {
public:
    // World units per second squared; default (0, -9.81, 0).
    static Vector3 gravity();
    static void SetGravity(Vector3 g);

    // Whether colliders on layers a and b ignore each other (contacts and triggers). Symmetric;
    // every pair collides by default. Takes effect at the next physics step.
    static void IgnoreLayerCollision(int layer1, int layer2, bool ignore = true);
    static bool GetIgnoreLayerCollision(int layer1, int layer2);
    // Bumped by every change of the matrix (the world re-filters its pairs when it moves).
    static std::uint64_t layerMatrixVersion();

    // Closest hit along the ray from `origin` in `direction` (need not be unit length) within
    // `maxDistance` world units, against colliders whose layer is in `layerMask`. Triggers are hit
    // unless `hitTriggers` is false. Transforms are synced first, so objects moved this frame are
    // seen where they are. False when there is no world or nothing is hit.
    static bool Raycast(Vector3 origin, Vector3 direction, RaycastHit* hit = nullptr, float maxDistance = 1e30f,
                        int layerMask = LayerMask::AllLayers(), bool hitTriggers = true);

    // Default gravity and an all-colliding matrix.
    static void ResetForTests();
};
