#pragma once

// Bullet-side state of the physics components. Included only by engine/physics sources.

#include <memory>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"

class Collider;
class PhysicsWorld;
class Rigidbody;

// Carried as the user pointer of every Bullet collision object we create.
struct PhysicsProxy {
    Collider* collider = nullptr;    // standalone object of one collider (static or trigger)
    Rigidbody* rigidbody = nullptr;  // the body itself, or the body on a trigger's object
    bool isBody = false;             // this object is `rigidbody`'s btRigidBody
    bool isTrigger = false;
    bool dynamic = false;  // a non-kinematic body
    int layer = 0;
};

struct ColliderState {
    PhysicsWorld* world = nullptr;  // set while registered
    std::unique_ptr<btCollisionShape> shape;
    Vector3 shapeScale{1, 1, 1};  // scale the shape was built for
    // Standalone object (no Rigidbody on the object, or a trigger). Null while part of a body.
    std::unique_ptr<btCollisionObject> object;
    PhysicsProxy proxy;
    bool inWorld = false;
    Rigidbody* partOf = nullptr;  // body whose compound holds `shape`
    unsigned transformVersion = ~0u;
    bool dirty = true;  // rebuild shape/object at the next sync
};

struct RigidbodyState {
    PhysicsWorld* world = nullptr;
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btEmptyShape> emptyShape;  // shape of a body without colliders
    std::vector<Collider*> colliders;          // compound children in order
    PhysicsProxy proxy;
    bool inWorld = false;
    bool dirty = true;
    unsigned transformVersion = ~0u;  // Transform version after our last read or write
    bool hasMovePosition = false;
    bool hasMoveRotation = false;
    Vector3 movePosition;
    Quaternion moveRotation;
};

inline btVector3 ToBt(Vector3 v) { return {v.x, v.y, v.z}; }
inline Vector3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion ToBt(Quaternion q) { return {q.x, q.y, q.z, q.w}; }
inline Quaternion FromBt(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }
