/*
 * Keeps one Bullet body in step with the component's settings for as long as the component lives.
 * Mass, gravity, constraint and kinematic changes are stored in members and then pushed as a whole
 * by ApplyMassAndFlags, while drag changes touch only the damping. Velocity and pose have no copy
 * here: they are read from and written to the Bullet body, except that kinematic moves wait in
 * RigidbodyState. Enabling registers the body with PhysicsWorld and disabling takes it out, so a
 * body outside a world can still be configured.
 */
#include "engine/physics/Rigidbody.h"

#include <cmath>

#include "engine/core/Time.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/PhysicsWorld.h"

namespace {
// Per-second drag to Bullet's damping (v *= (1 - damping)^dt): the same e^(-drag dt) decay.
btScalar DampingOf(float drag) { return drag <= 0.0f ? 0.0f : 1.0f - std::exp(-drag); }
}  // namespace

Rigidbody::Rigidbody() : state_(std::make_unique<RigidbodyState>()) {
    RigidbodyState& s = *state_;
    // A Bullet body needs a shape from the start; the empty one stands in while there are no
    // colliders.
    s.emptyShape = std::make_unique<btEmptyShape>();
    btRigidBody::btRigidBodyConstructionInfo info(mass_, nullptr, s.emptyShape.get(), btVector3(0.1f, 0.1f, 0.1f));
    s.body = std::make_unique<btRigidBody>(info);
    // The user pointer leads from a Bullet object back to this component. The proxy lives in the
    // heap-allocated state, so its address holds as long as the body does.
    s.proxy.rigidbody = this;
    s.proxy.isBody = true;
    s.body->setUserPointer(&s.proxy);
    ApplyMassAndFlags();
}

Rigidbody::~Rigidbody() {
    // Leave the world first: state_ is destroyed after this body runs and takes the Bullet body
    // with it.
    if (state_->world) state_->world->Unregister(this);
}

void Rigidbody::OnEnable() { PhysicsWorld::Get().Register(this); }

void Rigidbody::OnDisable() {
    if (state_->world) state_->world->Unregister(this);
}

void Rigidbody::MarkShapeDirty() {
    // Without a world the flag simply stays set; with one, Rebind is called at once.
    state_->dirty = true;
    if (state_->world) state_->world->Rebind(this);
}

// Safe to repeat: it derives everything from the members. The mass must be set before the gravity,
// because Bullet turns the gravity acceleration into a force using the body's current mass. For a
// dynamic body the call also wakes it.
void Rigidbody::ApplyMassAndFlags() {
    btRigidBody& b = *state_->body;
    int flags = b.getCollisionFlags();
    if (isKinematic_) {
        b.setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
        // Bullet treats mass 0 as immovable, so contacts cannot push the body. mass_ keeps the
        // real value for a return to dynamic.
        b.setMassProps(0.0f, btVector3(0, 0, 0));
        b.setLinearVelocity(btVector3(0, 0, 0));
        b.setAngularVelocity(btVector3(0, 0, 0));
        // Kinematic bodies are moved by code; Bullet must not put them to sleep.
        b.forceActivationState(DISABLE_DEACTIVATION);
    } else {
        b.setCollisionFlags(flags & ~btCollisionObject::CF_KINEMATIC_OBJECT);
        btVector3 inertia(0.1f * mass_, 0.1f * mass_, 0.1f * mass_);  // a 0.5-radius ball without colliders
        const btCollisionShape* shape = b.getCollisionShape();
        const btCompoundShape* compound = state_->compound.get();
        // A lone child computes its own exact inertia, whereas a compound approximates with its
        // bounding box. For a ball of radius 0.5 and mass 1 that is 0.1 against about 0.167 per
        // axis.
        if (compound && shape == compound && compound->getNumChildShapes() == 1) {
            compound->getChildShape(0)->calculateLocalInertia(mass_, inertia);
        } else if (compound && shape == compound && compound->getNumChildShapes() > 1) {
            compound->calculateLocalInertia(mass_, inertia);
        }
        b.setMassProps(mass_, inertia);
        // Only forceActivationState can leave DISABLE_DEACTIVATION; activate alone would keep it,
        // and the body could not fall asleep again.
        if (b.getActivationState() == DISABLE_DEACTIVATION) b.forceActivationState(ACTIVE_TAG);
        b.activate(true);
    }
    // The world-space inertia is cached in the body and must follow the new mass properties.
    b.updateInertiaTensor();
    if (useGravity_) {
        // The flag matters as well as the value: Bullet's world overwrites a dynamic body's
        // gravity when it is added, unless the flag is set.
        b.setFlags(b.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        b.setGravity(ToBt(Physics::gravity()));
    } else {
        b.setFlags(b.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        b.setGravity(btVector3(0, 0, 0));
    }
    // The default angular drag of 0.05 becomes a damping of about 0.0488.
    b.setDamping(DampingOf(drag_), DampingOf(angularDrag_));
    const unsigned c = static_cast<unsigned>(constraints_);
    // A frozen axis gets factor 0, a free one 1. FreezePositionY | FreezeRotationX is 4 + 16 = 20,
    // giving linear (1, 0, 1) and angular (0, 1, 1).
    auto free = [c](RigidbodyConstraints bit) { return (c & static_cast<unsigned>(bit)) ? 0.0f : 1.0f; };
    b.setLinearFactor(btVector3(free(RigidbodyConstraints::FreezePositionX),
                                free(RigidbodyConstraints::FreezePositionY),
                                free(RigidbodyConstraints::FreezePositionZ)));
    b.setAngularFactor(btVector3(free(RigidbodyConstraints::FreezeRotationX),
                                 free(RigidbodyConstraints::FreezeRotationY),
                                 free(RigidbodyConstraints::FreezeRotationZ)));
    state_->proxy.dynamic = !isKinematic_;
}

void Rigidbody::SetMass(float kg) {
    // Zero, negative, NaN and infinite masses become 1e-7, since 0 would make the body static in
    // Bullet.
    mass_ = kg > 0.0f && std::isfinite(kg) ? kg : 1e-7f;
    ApplyMassAndFlags();
}

void Rigidbody::SetIsKinematic(bool kinematic) {
    if (kinematic == isKinematic_) return;
    isKinematic_ = kinematic;
    // Moves queued as a kinematic body must not be applied after a later switch back.
    state_->hasMovePosition = state_->hasMoveRotation = false;
    ApplyMassAndFlags();
    // Becoming dynamic starts at rest (a kinematic body's velocity is only Bullet's estimate
    // from its last move). The broadphase filter depends on it: re-add the body.
    MarkShapeDirty();
}

void Rigidbody::SetUseGravity(bool use) {
    useGravity_ = use;
    ApplyMassAndFlags();
}

void Rigidbody::SetDrag(float drag) {
    drag_ = drag < 0.0f ? 0.0f : drag;
    // Unlike ApplyMassAndFlags, this does not wake a sleeping body.
    state_->body->setDamping(DampingOf(drag_), DampingOf(angularDrag_));
}

void Rigidbody::SetAngularDrag(float drag) {
    angularDrag_ = drag < 0.0f ? 0.0f : drag;
    state_->body->setDamping(DampingOf(drag_), DampingOf(angularDrag_));
}

void Rigidbody::SetConstraints(RigidbodyConstraints c) {
    constraints_ = c;
    ApplyMassAndFlags();
}

Vector3 Rigidbody::velocity() const { return FromBt(state_->body->getLinearVelocity()); }
Vector3 Rigidbody::angularVelocity() const { return FromBt(state_->body->getAngularVelocity()); }

void Rigidbody::SetVelocity(Vector3 v) {
    state_->body->setLinearVelocity(ToBt(v));
    // A sleeping body would ignore the new velocity until woken; setting zero is no reason to wake
    // it.
    if (!isKinematic_ && v.sqrMagnitude() > 0.0f) state_->body->activate(true);
}

void Rigidbody::SetAngularVelocity(Vector3 w) {
    state_->body->setAngularVelocity(ToBt(w));
    if (!isKinematic_ && w.sqrMagnitude() > 0.0f) state_->body->activate(true);
}

Vector3 Rigidbody::position() const { return FromBt(state_->body->getWorldTransform().getOrigin()); }
Quaternion Rigidbody::rotation() const { return FromBt(state_->body->getWorldTransform().getRotation()); }

void Rigidbody::AddForce(Vector3 force, ForceMode mode) {
    if (isKinematic_) return;
    btRigidBody& b = *state_->body;
    switch (mode) {
        case ForceMode::Force: b.applyCentralForce(ToBt(force)); break;
        // Multiplying by the mass cancels Bullet's division by it: 3 units/s^2 on 2 kg is applied
        // as 6 N and accelerates by 3.
        case ForceMode::Acceleration: b.applyCentralForce(ToBt(force * mass_)); break;
        case ForceMode::Impulse: b.applyCentralImpulse(ToBt(force)); break;
        case ForceMode::VelocityChange: b.applyCentralImpulse(ToBt(force * mass_)); break;
    }
    b.activate(true);
}

void Rigidbody::AddTorque(Vector3 torque, ForceMode mode) {
    if (isKinematic_) return;
    btRigidBody& b = *state_->body;
    // Direct velocity writes bypass the angular factor, so the frozen axes are masked here for the
    // two modes that use them.
    const btVector3 t = ToBt(torque) * b.getAngularFactor();
    switch (mode) {
        case ForceMode::Force: b.applyTorque(ToBt(torque)); break;
        // Added to the velocity at once, for one fixed step, which avoids the inertia tensor: 10
        // rad/s^2 with a 0.02 s step adds 0.2 rad/s.
        case ForceMode::Acceleration: b.setAngularVelocity(b.getAngularVelocity() + t * Time::fixedDeltaTime()); break;
        case ForceMode::Impulse: b.applyTorqueImpulse(ToBt(torque)); break;
        case ForceMode::VelocityChange: b.setAngularVelocity(b.getAngularVelocity() + t); break;
    }
    b.activate(true);
}

void Rigidbody::MovePosition(Vector3 position) {
    RigidbodyState& s = *state_;
    if (isKinematic_) {
        // Only the latest request is kept; a second call before it is consumed replaces the first.
        s.hasMovePosition = true;
        s.movePosition = position;
        return;
    }
    btTransform t = s.body->getWorldTransform();
    t.setOrigin(ToBt(position));
    s.body->setWorldTransform(t);
    // The interpolation pose is set too, so Bullet does not blend from the old place to the new
    // one.
    s.body->setInterpolationWorldTransform(t);
    s.body->activate(true);
}

void Rigidbody::MoveRotation(Quaternion rotation) {
    RigidbodyState& s = *state_;
    if (isKinematic_) {
        s.hasMoveRotation = true;
        s.moveRotation = rotation;
        return;
    }
    btTransform t = s.body->getWorldTransform();
    t.setRotation(ToBt(rotation.normalized()));
    s.body->setWorldTransform(t);
    s.body->setInterpolationWorldTransform(t);
    s.body->activate(true);
}

bool Rigidbody::IsSleeping() const { return !isKinematic_ && state_->body->getActivationState() == ISLAND_SLEEPING; }

void Rigidbody::Sleep() {
    if (isKinematic_) return;
    // Clear the velocities first, or the body would resume its old motion on waking.
    state_->body->setLinearVelocity(btVector3(0, 0, 0));
    state_->body->setAngularVelocity(btVector3(0, 0, 0));
    state_->body->forceActivationState(ISLAND_SLEEPING);
}

void Rigidbody::WakeUp() {
    if (!isKinematic_) state_->body->activate(true);
}
