/*
 * Ties a collider to the physics world: enabling registers it, while disabling or destruction
 * unregisters it if its state still records a world. A shape change sets the dirty flag and asks
 * that world to rebind the collider. Bounds come from Bullet, through the collider's own object or
 * the body it is part of.
 */
#include "engine/physics/Collider.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

Collider::Collider() : state_(std::make_unique<ColliderState>()) {}

Collider::~Collider() {
    if (state_->world) state_->world->Unregister(this);
}

void Collider::SetIsTrigger(bool trigger) {
    if (trigger == isTrigger_) return;
    isTrigger_ = trigger;
    MarkShapeDirty();
}

Rigidbody* Collider::attachedRigidbody() const {
    return gameObject() ? gameObject()->GetComponent<Rigidbody>() : nullptr;
}

Bounds Collider::bounds() const {
    const ColliderState& s = *state_;
    btVector3 lo, hi;
    if (s.object && s.inWorld && s.shape) {
        s.object->getCollisionShape()->getAabb(s.object->getWorldTransform(), lo, hi);
    } else if (s.partOf && s.shape) {
        const RigidbodyState& b = s.partOf->state();
        const auto& kids = b.colliders;
        auto it = std::find(kids.begin(), kids.end(), this);
        if (it == kids.end() || !b.compound) return {};
        // The position in the body's collider list doubles as the compound's child index, so both
        // must keep the same order.
        btTransform t = b.body->getWorldTransform() *
                        b.compound->getChildTransform(static_cast<int>(it - kids.begin()));
        s.shape->getAabb(t, lo, hi);
    } else {
        return {};
    }
    Bounds out;
    out.center = FromBt((lo + hi) * 0.5f);
    // Extents are half sizes: lo.x 2 and hi.x 6 give center 4 and extent 2.
    out.extents = FromBt((hi - lo) * 0.5f);
    return out;
}

void Collider::OnEnable() { PhysicsWorld::Get().Register(this); }

void Collider::OnDisable() {
    if (state_->world) state_->world->Unregister(this);
}

void Collider::MarkShapeDirty() {
    state_->dirty = true;
    if (state_->world) state_->world->Rebind(this);
}
