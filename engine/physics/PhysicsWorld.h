#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/EngineSystem.h"
#include "engine/math/Vector3.h"
#include "engine/physics/RaycastHit.h"

class Collider;
class Rigidbody;

// The simulation: a Bullet dynamics world plugged into the frame loop as an EngineSystem, so it
// steps once per fixed step right after FixedUpdate. One step:
//   1. sync: bodies, colliders and shapes created or changed since the last step are (re)built;
//      layer changes and layer-matrix changes re-filter their pairs; mesh colliders refit;
//      kinematic bodies and static colliders take their Transforms' poses, dynamic bodies whose
//      Transform was moved by code are teleported;
//   2. the Bullet step (dt seconds, no sub-steps) under Physics::gravity();
//   3. dynamic bodies write their poses back to their Transforms;
//   4. trigger overlaps are compared with the last step's: OnTriggerEnter / OnTriggerExit go to
//      the behaviours of both objects (Engine::SendTriggerEnter/Exit), enters first.
// Colliders and bodies find the world through Get(), which installs one into the engine the
// first time. Engine::ResetForTests frees it; whatever outlives it is detached, and the next
// Get() makes a fresh world. Main thread only.
class PhysicsWorld final : public EngineSystem {
public:
    PhysicsWorld();
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // The live world, or nullptr.
    static PhysicsWorld* Current();
    // The live world; installs a new one into the engine (order 0) when there is none.
    static PhysicsWorld& Get();

    void PhysicsStep(float dt) override;
    // Step 1 alone (also run by queries).
    void SyncTransforms();
    bool Raycast(Vector3 origin, Vector3 direction, float maxDistance, int layerMask, bool hitTriggers,
                 RaycastHit* hit);

    // Bullet objects in the simulation (bodies and standalone colliders).
    int objectCount() const;
    // Trigger pairs overlapping after the last step.
    int triggerPairCount() const;

    // ---- for engine/physics: registration from components ----
    void Register(Collider* collider);
    void Unregister(Collider* collider);
    void Register(Rigidbody* body);
    void Unregister(Rigidbody* body);
    // Rebuild now (a shape changed): keeps no Bullet object pointing at a freed shape.
    void Rebind(Collider* collider);
    void Rebind(Rigidbody* body);
    // A mesh collider's shape changed in place (refit): drop cached contacts, wake bodies in the
    // box (world space).
    void MeshChanged(Collider* collider, Vector3 worldMin, Vector3 worldMax);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
