#pragma once

#include <memory>

#include "engine/core/Behaviour.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"

struct RigidbodyState;

enum class ForceMode {
    Force,           // newtons, over the step: dv = F / m * dt
    Acceleration,    // world units / s^2, over the step, mass ignored
    Impulse,         // newton seconds, at once: dv = I / m
    VelocityChange,  // world units / s, at once, mass ignored
};

// Axes a body may not move along or turn about (bit flags, combinable with |).
enum class RigidbodyConstraints : unsigned {
    None = 0,
    FreezePositionX = 2,
    FreezePositionY = 4,
    FreezePositionZ = 8,
    FreezeRotationX = 16,
    FreezeRotationY = 32,
    FreezeRotationZ = 64,
    FreezePosition = 14,
    FreezeRotation = 112,
    FreezeAll = 126,
};
constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
    return static_cast<RigidbodyConstraints>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}

// A rigid body on its GameObject, shaped by the solid colliders of the same object. Dynamic bodies
// are moved by the simulation, which writes their pose back to the Transform after each step (a
// Transform moved by code teleports the body). Kinematic bodies follow their Transform (or
// MovePosition / MoveRotation) before each step, push dynamic bodies and are not moved by them.
// Units: world units, seconds, kilograms, radians per second for angular velocity. The enabled
// flag means nothing for a body (as in the common engine); deactivating the object removes it.
// Main thread only.
class Rigidbody final : public Behaviour {
public:
    Rigidbody();
    ~Rigidbody() override;

    float mass() const { return mass_; }
    void SetMass(float kg);  // > 0; default 1
    bool isKinematic() const { return isKinematic_; }
    void SetIsKinematic(bool kinematic);
    bool useGravity() const { return useGravity_; }
    void SetUseGravity(bool use);
    // Linear and angular drag, 1/s (velocity shrinks by about e^(-drag dt) per step).
    float drag() const { return drag_; }
    void SetDrag(float drag);
    float angularDrag() const { return angularDrag_; }
    void SetAngularDrag(float drag);
    RigidbodyConstraints constraints() const { return constraints_; }
    void SetConstraints(RigidbodyConstraints c);

    Vector3 velocity() const;
    void SetVelocity(Vector3 v);
    Vector3 angularVelocity() const;
    void SetAngularVelocity(Vector3 w);

    // Pose of the body as the simulation has it (the Transform's after a write-back).
    Vector3 position() const;
    Quaternion rotation() const;

    // Forces and torques are summed until the next step and then cleared; Impulse and
    // VelocityChange act at once. All wake the body. Ignored by kinematic bodies.
    void AddForce(Vector3 force, ForceMode mode = ForceMode::Force);
    void AddTorque(Vector3 torque, ForceMode mode = ForceMode::Force);
    // Kinematic: the pose to reach during the next step (velocity for contacts follows from
    // it). Dynamic: moves the body there now.
    void MovePosition(Vector3 position);
    void MoveRotation(Quaternion rotation);

    bool IsSleeping() const;
    void Sleep();
    void WakeUp();

    void OnEnable() override;
    void OnDisable() override;

    // ---- for engine/physics ----
    RigidbodyState& state() const { return *state_; }
    // The solid colliders of this object changed: the world rebuilds the body's shape.
    void MarkShapeDirty();

    // Pushes mass, kinematic flag, gravity, drag and constraints into the Bullet body.
    void ApplyMassAndFlags();

private:
    std::unique_ptr<RigidbodyState> state_;
    float mass_ = 1.0f;
    float drag_ = 0.0f;
    float angularDrag_ = 0.05f;
    bool isKinematic_ = false;
    bool useGravity_ = true;
    RigidbodyConstraints constraints_ = RigidbodyConstraints::None;
};
