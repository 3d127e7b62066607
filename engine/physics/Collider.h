#pragma once

#include <memory>

#include "engine/core/Behaviour.h"
#include "engine/math/Bounds.h"
#include "engine/math/Vector3.h"

class btCollisionShape;
class PhysicsWorld;
class Rigidbody;
struct ColliderState;

// Base of every collider. A collider on a GameObject with a Rigidbody is part of that body
// (unless it is a trigger, which is a volume of its own that follows the object); without one
// it is static and follows its Transform when that is moved. Solid colliders on the Rigidbody's
// own GameObject are the body's shape; colliders on child objects are not gathered into a parent's
// body. A trigger (`isTrigger`) has no contact response: it reports OnTriggerEnter/Exit to the
// behaviours of both objects once per overlap, when at least one side has a Rigidbody.
// Enabled flag and the object's active state add it to / remove it from the world (no exit is
// reported for a collider that goes away). Main thread only.
class Collider : public Behaviour {
public:
    ~Collider() override;

    bool isTrigger() const { return isTrigger_; }
    void SetIsTrigger(bool trigger);

    // The Rigidbody on this collider's GameObject, if any.
    Rigidbody* attachedRigidbody() const;

    // World-space bounding box as of the last sync (empty before the collider joined a world).
    Bounds bounds() const;

    void OnEnable() override;
    void OnDisable() override;

    // ---- for engine/physics ----
    ColliderState& state() const { return *state_; }
    // A new Bullet shape in the collider's own frame for this world scale; nullptr when there is
    // nothing to collide with (an empty mesh).
    virtual std::unique_ptr<btCollisionShape> CreateShape(Vector3 scale) = 0;
    // Offset of the shape's origin from the object's origin, local units.
    virtual Vector3 ShapeCenter() const { return {}; }
    // Called by the world before each step and query; a mesh collider picks up mesh changes here.
    virtual void PreStep() {}

protected:
    Collider();
    // The shape's parameters changed: the world rebuilds it at the next sync.
    void MarkShapeDirty();

private:
    std::unique_ptr<ColliderState> state_;
    bool isTrigger_ = false;
};
