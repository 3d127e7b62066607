#pragma once

#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/math/Vector3.h"

class Collider;
class GameObject;
class Rigidbody;
class Transform;

// The hole: a trigger volume around the opening frees every item it touches (kinematic ->
// dynamic) and each physics step pulls the bodies inside toward the opening and, once they are
// over it, down. The ground has a real opening there, so freed items fall through under gravity.
// One per scene, reached through `instance`. Main thread only.
class HoleBehabiour final : public Behaviour {
public:
    // A raw pointer is safe: set by the constructor, cleared by the destructor (never dangles).
    static HoleBehabiour* instance;
    // Layer of the hole's trigger: it sees "Absorbing" items and ignores "Default" ones.
    static constexpr int kHoleLayer = 9;
    static constexpr const char* kHoleLayerName = "Hole";

    float absorbForce = 10.0f;
    GameObject* aroundHoleMeshObject = nullptr;  // shown only during the transfer; a child of the hole
    // Bodies inside the trigger, in entry order, kept across physics steps as raw pointers: they
    // belong to pooled items, which are deactivated (the pull drops inactive ones) but never
    // destroyed while the scene lives, and the physics world sends no exit for a freed collider,
    // so a Ref would add nothing the activity check does not already catch.
    std::vector<Rigidbody*> activeCollisions;
    float sqrHoleRadius = 0.25f;  // squared world units (radius 0.5)

    HoleBehabiour();
    ~HoleBehabiour() override;

    void Awake() override;
    void OnDestroy() override;
    void FixedUpdate() override;
    void OnTriggerEnter(Collider* other) override;
    void OnTriggerExit(Collider* other) override;

    static ::Transform* Transform();
    static void EnableAroundHoleMesh();
    static void DisableAroundHoleMesh();

    // The pull one body gets this step (before the step-length factor): straight down with
    // absorbForce * 5 inside sqrHoleRadius, else toward the hole with absorbForce * 0.5.
    Vector3 PullForce(Vector3 holePosition, Vector3 bodyPosition) const;

    // Names the hole layer and sets the layer rules the game relies on: the hole's trigger
    // ignores "Default" (so switched-off obstacles pass over it). Idempotent.
    static void SetupLayers();
};
