/*
 * Keeps a Bullet world in step with the colliders and rigidbodies held in two lists of raw
 * pointers. Registration only marks state dirty; Sync later rebuilds colliders first and bodies
 * second, because a solid collider on a body just marks that body and BindBody gathers the shapes
 * into its compound. PhysicsStep runs Sync, the simulation, WriteBack and DiffTriggers in that
 * order, and Raycast runs Sync before its query. A PhysicsProxy leads from each Bullet object back
 * to its component, and stored Transform versions tell poses written here from poses changed
 * elsewhere.
 */
#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/Rigidbody.h"

namespace {

// Non-owning. The constructor of the latest world sets it, and a destructor clears it only if it
// still points to that same world.
PhysicsWorld* gCurrent = nullptr;

const PhysicsProxy* ProxyOf(const btCollisionObject* object) {
    return object ? static_cast<const PhysicsProxy*>(object->getUserPointer()) : nullptr;
}

GameObject* OwnerOf(const PhysicsProxy& p) {
    if (p.collider) return p.collider->gameObject();
    return p.rigidbody ? p.rigidbody->gameObject() : nullptr;
}

// Which pairs of objects reach the narrow phase: not two parts of one object, not layers the
// matrix separates; a trigger only with something that has (or is on) a Rigidbody; solid pairs
// only when one side is a dynamic body (kinematic and static shapes do not push each other).
bool ShouldPair(const PhysicsProxy& a, const PhysicsProxy& b) {
    if (OwnerOf(a) == OwnerOf(b)) return false;
    if (Physics::GetIgnoreLayerCollision(a.layer, b.layer)) return false;
    // A trigger's proxy carries the body of its own object, so a trigger on a body pairs with a
    // static collider, while a trigger without one needs a body on the other side.
    if (a.isTrigger || b.isTrigger) return a.rigidbody != nullptr || b.rigidbody != nullptr;
    return a.dynamic || b.dynamic;
}

// Bullet asks this when a pair is about to enter the pair cache, not again for pairs already in
// it. An object without a proxy is let through.
struct LayerFilter final : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        const PhysicsProxy* a = ProxyOf(static_cast<const btCollisionObject*>(p0->m_clientObject));
        const PhysicsProxy* b = ProxyOf(static_cast<const btCollisionObject*>(p1->m_clientObject));
        if (!a || !b) return true;
        return ShouldPair(*a, *b);
    }
};

btTransform PoseOf(const Transform* t) { return btTransform(ToBt(t->rotation().normalized()), ToBt(t->position())); }

bool SameScale(Vector3 a, Vector3 b) {
    // The tolerance is absolute and per axis: 1.0 and 1.0000005 count as the same scale, 1.0 and
    // 1.00001 do not. A NaN never compares as the same, so it leads to a rebuild.
    return std::fabs(a.x - b.x) < 1e-6f && std::fabs(a.y - b.y) < 1e-6f && std::fabs(a.z - b.z) < 1e-6f;
}

template <class T>
void EraseOne(std::vector<T*>& list, T* item) {
    auto it = std::find(list.begin(), list.end(), item);
    if (it != list.end()) list.erase(it);
}

}  // namespace

// The lists do not own their components, and the shapes and Bullet objects belong to the component
// states. The Bullet world therefore holds plain pointers into them, and everything has to leave
// it before its owner frees it.
struct PhysicsWorld::Impl {
    // Declaration order is destruction order reversed: the world goes before what it uses.
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
    LayerFilter filter;

    std::vector<Collider*> colliders;
    std::vector<Rigidbody*> bodies;
    // Sync's copies of the two lists (their storage kept from step to step).
    std::vector<Collider*> colliderScratch;
    std::vector<Rigidbody*> bodyScratch;
    std::uint64_t matrixVersion = 0;
    Vector3 gravity{};

    struct TriggerPair {
        Ref<Collider> a;
        Ref<Collider> b;
    };
    // A touching trigger pair under its key (the two instance ids, smaller first).
    struct KeyedPair {
        std::pair<int, int> key;
        TriggerPair pair;
    };
    // The pairs overlapping after the last step, sorted by key, one entry per key.
    std::vector<KeyedPair> triggerPairs;
    std::vector<KeyedPair> touching;  // DiffTriggers' list of this step (storage kept)

    // The filter goes in before any object is added, so no pair can enter the cache unfiltered.
    // Copying gravity and the matrix version here keeps the first Sync from treating them as
    // changes.
    Impl() {
        broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
        gravity = Physics::gravity();
        world.setGravity(ToBt(gravity));
        matrixVersion = Physics::layerMatrixVersion();
    }

    bool Registered(const Collider* c) const {
        return c->state().world != nullptr && c->state().world->impl_.get() == this;
    }
    bool Registered(const Rigidbody* r) const {
        return r->state().world != nullptr && r->state().world->impl_.get() == this;
    }

    // Takes the body out of the simulation and empties its compound (its colliders' shapes may
    // be freed or rebuilt next).
    void DetachBody(Rigidbody* rb) {
        RigidbodyState& s = rb->state();
        if (s.inWorld) {
            world.removeRigidBody(s.body.get());
            s.inWorld = false;
        }
        if (s.compound) {
            while (s.compound->getNumChildShapes() > 0)
                s.compound->removeChildShapeByIndex(s.compound->getNumChildShapes() - 1);
        }
        // The body itself stays allocated and needs some valid shape, so it gets the empty one.
        // Both s.body and s.emptyShape must exist by now; s.body is not checked for null.
        s.body->setCollisionShape(s.emptyShape.get());
        for (Collider* c : s.colliders) c->state().partOf = nullptr;
        s.colliders.clear();
        s.dirty = true;
    }

    // Only takes the object out of the simulation; the btCollisionObject is kept for BindCollider
    // to reuse. Calling it for a collider that is not placed changes nothing.
    void RemoveStandalone(Collider* c) {
        ColliderState& s = c->state();
        if (s.inWorld && s.object) world.removeCollisionObject(s.object.get());
        s.inWorld = false;
    }

    // A body of `c`'s object registered with this world, if any.
    Rigidbody* BodyFor(Collider* c) const {
        // A body that is not registered here counts as none, so its colliders stay static until
        // Register marks them dirty.
        Rigidbody* rb = c->attachedRigidbody();
        return rb && Registered(rb) ? rb : nullptr;
    }

    void BuildShape(Collider* c) {
        ColliderState& s = c->state();
        const Vector3 scale = c->transform()->lossyScale();
        // This assignment frees the old shape, so callers first remove the object or compound that
        // points to it. A null result also clears dirty, so an unchanged collider is not retried
        // every step.
        s.shape = c->CreateShape(scale);
        s.shapeScale = scale;
        s.dirty = false;
    }

    btTransform OffsetOf(Collider* c) const {
        // Reads shapeScale, so BuildShape must have run first. A center of (1, 0, 0) at scale (2,
        // 1, 1) gives an offset of (2, 0, 0), which the object's pose then rotates and moves.
        const Vector3 center = Vector3::Scale(c->ShapeCenter(), c->state().shapeScale);
        return btTransform(btQuaternion::getIdentity(), ToBt(center));
    }

    // Rebuilds one collider. It leaves the simulation and its compound first, then gets a new
    // shape, and finally is either left for its body to gather or placed as an object of its own.
    void BindCollider(Collider* c) {
        ColliderState& s = c->state();
        RemoveStandalone(c);
        if (s.partOf) DetachBody(s.partOf);  // its compound holds the shape about to be replaced
        Rigidbody* rb = BodyFor(c);
        BuildShape(c);
        s.transformVersion = c->transform()->version();
        if (rb && !c->isTrigger()) {
            rb->state().dirty = true;  // BindBody gathers the shape
            return;
        }
        if (!s.shape) return;
        if (!s.object) s.object = std::make_unique<btCollisionObject>();
        btCollisionObject& o = *s.object;
        // A full reset clears fields left from an earlier role, such as the body of a collider
        // that no longer has one.
        s.proxy = PhysicsProxy{};
        s.proxy.collider = c;
        s.proxy.rigidbody = rb;
        s.proxy.isTrigger = c->isTrigger();
        s.proxy.layer = c->gameObject()->layer();
        o.setUserPointer(&s.proxy);
        o.setCollisionShape(s.shape.get());
        int flags = 0;
        if (c->isTrigger()) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        // Solid colliders with a body have already returned, so a non-null rb here means a trigger
        // that travels with its body. It is marked kinematic because it moves; everything else is
        // static.
        flags |= rb ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
        o.setCollisionFlags(flags);
        // A trigger must keep testing against resting (inactive) bodies.
        o.forceActivationState(c->isTrigger() ? DISABLE_DEACTIVATION : ACTIVE_TAG);
        o.setWorldTransform(PoseOf(c->transform()) * OffsetOf(c));
        // The group and mask let everything through. With a filter callback installed Bullet asks
        // LayerFilter instead of comparing them.
        world.addCollisionObject(&o, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
        s.inWorld = true;
    }

    // Rebuilds a body from nothing: detach, gather the registered solid colliders of its object,
    // set mass, flags and pose, then add it again. Adding it also makes its pairs pass the layer
    // filter anew.
    void BindBody(Rigidbody* rb) {
        RigidbodyState& s = rb->state();
        DetachBody(rb);
        if (!s.compound) s.compound = std::make_unique<btCompoundShape>(false);
        for (Collider* c : rb->GetComponents<Collider>()) {
            if (!Registered(c) || c->isTrigger()) continue;
            ColliderState& cs = c->state();
            RemoveStandalone(c);
            // The collider pass of Sync may have just built this shape, so it is built again only
            // if it is dirty or the scale differs.
            if (cs.dirty || !SameScale(cs.shapeScale, rb->transform()->lossyScale())) BuildShape(c);
            cs.transformVersion = c->transform()->version();
            if (!cs.shape) continue;
            // The child and the list entry are added together, and a collider without a shape gets
            // neither. Child i of the compound is thus always s.colliders[i], which ColliderOf
            // depends on.
            s.compound->addChildShape(OffsetOf(c), cs.shape.get());
            cs.partOf = rb;
            s.colliders.push_back(c);
        }
        s.body->setCollisionShape(s.colliders.empty() ? static_cast<btCollisionShape*>(s.emptyShape.get())
                                                      : s.compound.get());
        // Has to run before addRigidBody, because Bullet reads the flags on adding to decide
        // whether the body is static and whether it receives the world's gravity.
        rb->ApplyMassAndFlags();
        const btTransform pose = PoseOf(rb->transform());
        s.body->setWorldTransform(pose);
        // Bullet takes a kinematic body's velocity from the difference between these two
        // transforms, so setting only the first would turn a rebuild into a sudden movement.
        s.body->setInterpolationWorldTransform(pose);
        s.body->clearForces();
        s.proxy.layer = rb->gameObject()->layer();
        world.addRigidBody(s.body.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
        // Must follow addRigidBody, which gives a dynamic body the world's gravity and would
        // overwrite an earlier zero.
        if (!rb->useGravity()) s.body->setGravity(btVector3(0, 0, 0));
        s.inWorld = true;
        s.dirty = false;
        s.transformVersion = rb->transform()->version();
    }

    void DropPairsOf(const Collider* c) {
        // Pairs removed here are unknown to the next DiffTriggers, so no exit is sent for them.
        // Entries with an empty reference are swept out as well.
        std::erase_if(triggerPairs, [c](const KeyedPair& k) {
            return k.pair.a.get() == c || k.pair.b.get() == c || !k.pair.a || !k.pair.b;
        });
    }

    Collider* ColliderOf(const PhysicsProxy& p, int childIndex) const {
        if (p.collider) return p.collider;
        if (!p.isBody || !p.rigidbody) return nullptr;
        const auto& kids = p.rigidbody->state().colliders;
        if (kids.empty()) return nullptr;
        // An index outside the list falls back to the first collider: with three children, -1 and
        // 7 both give child 0, while 2 gives the third.
        if (childIndex < 0 || childIndex >= static_cast<int>(kids.size())) return kids.front();
        return kids[static_cast<size_t>(childIndex)];
    }

    void Sync() {
        const Vector3 g = Physics::gravity();
        if (!(g == gravity)) {
            gravity = g;
            world.setGravity(ToBt(g));
            for (Rigidbody* rb : bodies)
                if (rb->useGravity()) rb->state().body->setGravity(ToBt(g));
        }
        // A changed matrix rebinds every registered collider and body. Removing and adding them
        // again is what makes Bullet filter pairs that were already cached.
        const bool refilter = matrixVersion != Physics::layerMatrixVersion();
        matrixVersion = Physics::layerMatrixVersion();

        // Structure: shapes, layers, scales. Copies: PreStep may rebind (and so edit the lists).
        colliderScratch.assign(colliders.begin(), colliders.end());
        for (Collider* c : colliderScratch) {
            // PreStep of an earlier collider may have unregistered this one since the copy was
            // taken.
            if (!Registered(c)) continue;
            c->PreStep();
            ColliderState& s = c->state();
            bool rebind = s.dirty || refilter;
            // The version only saves the scale lookup. An object moved without scaling has a new
            // version but the same scale, so it keeps its shape and is handled by the pose pass
            // below.
            if (!rebind && s.transformVersion != c->transform()->version())
                rebind = !SameScale(s.shapeScale, c->transform()->lossyScale());
            // Applies to standalone objects. A collider inside a compound is filtered by its
            // body's layer, which the body loop checks.
            if (!rebind && s.inWorld) rebind = s.proxy.layer != c->gameObject()->layer();
            // Rebinding one collider detaches the whole body, which leaves its siblings with a
            // shape but in neither the world nor a compound. This case picks them up.
            if (!rebind && !s.inWorld && !s.partOf && s.shape) rebind = true;  // not placed yet
            if (rebind) BindCollider(c);
        }
        bodyScratch.assign(bodies.begin(), bodies.end());
        for (Rigidbody* rb : bodyScratch) {
            if (!Registered(rb)) continue;
            RigidbodyState& s = rb->state();
            if (s.dirty || refilter || !s.inWorld || s.proxy.layer != rb->gameObject()->layer()) BindBody(rb);
        }

        // Poses.
        for (Rigidbody* rb : bodies) {
            RigidbodyState& s = rb->state();
            if (!s.inWorld) continue;
            const Transform* t = rb->transform();
            if (rb->isKinematic()) {
                // A requested move overrides only its own part: with just a position set, the
                // rotation still comes from the Transform. The flags stay set until WriteBack, so
                // a ray cast before the step already meets the body at its target.
                if (s.hasMovePosition || s.hasMoveRotation || s.transformVersion != t->version()) {
                    btTransform pose = PoseOf(t);
                    if (s.hasMovePosition) pose.setOrigin(ToBt(s.movePosition));
                    if (s.hasMoveRotation) pose.setRotation(ToBt(s.moveRotation.normalized()));
                    s.body->setWorldTransform(pose);  // Bullet derives the velocity from the move
                    s.transformVersion = t->version();
                }
            } else if (s.transformVersion != t->version()) {
                // WriteBack stores the version after its own write, so a difference here means
                // someone else moved the Transform. Both transforms are set to make it a jump, the
                // velocity is left alone, and a sleeping body is woken to react to its new
                // surroundings.
                const btTransform pose = PoseOf(t);  // moved by code: teleport
                s.body->setWorldTransform(pose);
                s.body->setInterpolationWorldTransform(pose);
                s.body->activate(true);
                s.transformVersion = t->version();
            }
        }
        // Standalone objects only, since shapes in a compound follow their body.
        for (Collider* c : colliders) {
            ColliderState& s = c->state();
            if (!s.inWorld || !s.object) continue;
            const Transform* t = c->transform();
            if (s.transformVersion == t->version()) continue;
            s.object->setWorldTransform(PoseOf(t) * OffsetOf(c));
            s.transformVersion = t->version();
        }
    }

    void WriteBack() {
        for (Rigidbody* rb : bodies) {
            RigidbodyState& s = rb->state();
            if (!s.inWorld) continue;
            Transform* t = rb->transform();
            // For a kinematic body the Transform is the source of the pose, so it is written only
            // to complete a requested move. Clearing the flags then ends that request.
            if (rb->isKinematic()) {
                if (s.hasMovePosition || s.hasMoveRotation) {
                    const btTransform& pose = s.body->getWorldTransform();
                    t->SetPositionAndRotation(FromBt(pose.getOrigin()), FromBt(pose.getRotation()));
                    s.hasMovePosition = s.hasMoveRotation = false;
                    s.transformVersion = t->version();
                }
                continue;
            }
            // A sleeping body has not moved, and skipping it leaves its Transform's version
            // unchanged.
            if (!s.body->isActive()) continue;
            const btTransform& pose = s.body->getWorldTransform();
            t->SetPositionAndRotation(FromBt(pose.getOrigin()), FromBt(pose.getRotation()));
            // Read after the write, or the next Sync would take the simulation's own result for a
            // teleport.
            s.transformVersion = t->version();
        }
    }

    // Overlaps of this step against the last; returns (enters, exits), each in key order.
    std::pair<std::vector<TriggerPair>, std::vector<TriggerPair>> DiffTriggers() {
        touching.clear();
        const int manifolds = dispatcher.getNumManifolds();
        for (int i = 0; i < manifolds; ++i) {
            btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
            const PhysicsProxy* pa = ProxyOf(m->getBody0());
            const PhysicsProxy* pb = ProxyOf(m->getBody1());
            if (!pa || !pb || !(pa->isTrigger || pb->isTrigger)) continue;
            const btManifoldPoint* point = nullptr;
            for (int k = 0; k < m->getNumContacts(); ++k) {
                // Bullet also keeps points for shapes that are merely close. A distance of 0.01 is
                // a gap and does not count, -0.01 is an overlap, and one such point is enough.
                if (m->getContactPoint(k).getDistance() < 0.0f) {
                    point = &m->getContactPoint(k);
                    break;
                }
            }
            if (!point) continue;
            // For a body the index of the contact point selects the compound child; a standalone
            // object returns its own collider whatever the index.
            Collider* a = ColliderOf(*pa, point->m_index0);
            Collider* b = ColliderOf(*pb, point->m_index1);
            if (!a || !b || a == b) continue;
            // Ids 42 and 7 give the key (7, 42) whichever side Bullet lists first, so a pair keeps
            // its key from step to step.
            const int ia = a->GetInstanceID(), ib = b->GetInstanceID();
            touching.push_back({{std::min(ia, ib), std::max(ia, ib)}, TriggerPair{a, b}});
        }
        // One entry per key, the first manifold's (stable sort, then the first of each run).
        auto byKey = [](const KeyedPair& x, const KeyedPair& y) { return x.key < y.key; };
        std::stable_sort(touching.begin(), touching.end(), byKey);
        touching.erase(std::unique(touching.begin(), touching.end(),
                                   [](const KeyedPair& x, const KeyedPair& y) { return x.key == y.key; }),
                       touching.end());
        // Both lists sorted: one walk finds the keys new this step and the keys gone.
        std::vector<TriggerPair> enters, exits;
        std::size_t i = 0, j = 0;
        // With (1,2) and (3,4) from the last step and (3,4) and (5,6) now, the walk exits (1,2),
        // passes over (3,4) and enters (5,6). When one list runs out, the rest of the other goes
        // entirely to its own side.
        while (i < touching.size() || j < triggerPairs.size()) {
            if (j == triggerPairs.size() || (i < touching.size() && touching[i].key < triggerPairs[j].key)) {
                enters.push_back(touching[i++].pair);
            } else if (i == touching.size() || triggerPairs[j].key < touching[i].key) {
                const TriggerPair& gone = triggerPairs[j++].pair;
                if (gone.a && gone.b) exits.push_back(gone);
            } else {
                ++i;
                ++j;
            }
        }
        // This step's list becomes the baseline for the next, and the old one gives its storage to
        // touching, which is cleared before use.
        triggerPairs.swap(touching);
        return {std::move(enters), std::move(exits)};
    }
};

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) { gCurrent = this; }

PhysicsWorld::~PhysicsWorld() {
    // Detach whatever outlives the world (objects freed after the systems).
    for (Rigidbody* rb : std::vector<Rigidbody*>(impl_->bodies)) {
        // The Bullet body belongs to the component and may live on, so it has to leave the world
        // while the world still exists.
        impl_->DetachBody(rb);
        // With a null world, a later Unregister on another world returns at once, and a new world
        // can register the body as a fresh one.
        rb->state().world = nullptr;
    }
    for (Collider* c : std::vector<Collider*>(impl_->colliders)) {
        impl_->RemoveStandalone(c);
        c->state().world = nullptr;
        c->state().dirty = true;
    }
    if (gCurrent == this) gCurrent = nullptr;
}

PhysicsWorld* PhysicsWorld::Current() { return gCurrent; }

PhysicsWorld& PhysicsWorld::Get() {
    // AddSystem takes ownership, while the constructor has already set gCurrent, which makes the
    // dereference below valid.
    if (!gCurrent) Engine::AddSystem(std::make_unique<PhysicsWorld>(), 0);
    return *gCurrent;
}

void PhysicsWorld::SyncTransforms() { impl_->Sync(); }

void PhysicsWorld::PhysicsStep(float dt) {
    // Written as a negation so that a NaN is turned away together with zero and negative values.
    if (!(dt > 0.0f)) return;
    impl_->Sync();
    // With zero sub-steps Bullet advances by exactly dt and carries no remainder over: 0.02 in
    // means one step of 0.02 seconds.
    impl_->world.stepSimulation(dt, 0, dt);
    // Runs before the trigger callbacks so that they see the Transforms of the finished step.
    impl_->WriteBack();
    // The returned lists are separate from triggerPairs, so a callback that unregisters a collider
    // can edit triggerPairs without disturbing these loops.
    auto [enters, exits] = impl_->DiffTriggers();
    // Callbacks may switch objects off or change bodies; both sides are checked before each call.
    for (const auto& p : enters) {
        if (p.a && p.b) Engine::SendTriggerEnter(p.a->gameObject(), p.b.get());
        if (p.a && p.b) Engine::SendTriggerEnter(p.b->gameObject(), p.a.get());
    }
    for (const auto& p : exits) {
        if (p.a && p.b) Engine::SendTriggerExit(p.a->gameObject(), p.b.get());
        if (p.a && p.b) Engine::SendTriggerExit(p.b->gameObject(), p.a.get());
    }
}

bool PhysicsWorld::Raycast(Vector3 origin, Vector3 direction, float maxDistance, int layerMask, bool hitTriggers,
                           RaycastHit* hit) {
    const Vector3 dir = direction.normalized();
    // A direction that normalizes to zero, or a distance that is zero, negative or NaN, ends here
    // before any syncing is done.
    if (dir.sqrMagnitude() == 0.0f || !(maxDistance > 0.0f)) return false;
    impl_->Sync();
    // Setting a world transform does not move the object's box in the broadphase, which the ray
    // test searches, so a moved object could be missed without this.
    impl_->world.updateAabbs();
    // The default of 1e30 squares to 1e60, far beyond the float limit of about 3.4e38, so the ray
    // is cut to a length Bullet can calculate with.
    const float distance = std::min(maxDistance, 1e6f);
    const btVector3 from = ToBt(origin), to = ToBt(origin + dir * distance);

    struct Callback final : btCollisionWorld::ClosestRayResultCallback {
        Callback(const btVector3& a, const btVector3& b, int mask, bool triggers)
            : ClosestRayResultCallback(a, b), layerMask(mask), hitTriggers(triggers) {}
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            const PhysicsProxy* p = ProxyOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
            if (!p) return false;
            if (p->isTrigger && !hitTriggers) return false;
            // The range check comes first because shifting by a negative or too large layer is
            // undefined. Layer 3 needs the bit of value 8 in the mask.
            return p->layer >= 0 && p->layer < 32 && (layerMask & (1 << p->layer)) != 0;
        }
        btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
            // Bullet reports a triangle number for a mesh and the child number for a compound in
            // this same field. Successive results only get closer, so the last value stored
            // belongs to the closest hit.
            part = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
            return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
        }
        int layerMask;
        bool hitTriggers;
        int part = -1;
    } callback(from, to, layerMask, hitTriggers);
    impl_->world.rayTest(from, to, callback);
    if (!callback.hasHit()) return false;
    const PhysicsProxy* p = ProxyOf(callback.m_collisionObject);
    if (!p) return false;
    if (hit) {
        hit->point = FromBt(callback.m_hitPointWorld);
        hit->normal = FromBt(callback.m_hitNormalWorld.normalized());
        // The fraction refers to the shortened ray: 0.25 on a ray of 100 units is 25 units.
        hit->distance = callback.m_closestHitFraction * distance;
        // For a body the part is a child number and selects the collider; for a standalone object
        // it is passed on as the triangle index instead.
        hit->collider = impl_->ColliderOf(*p, p->isBody ? callback.part : -1);
        hit->triangleIndex = p->isBody ? -1 : callback.part;
    }
    return true;
}

int PhysicsWorld::objectCount() const { return impl_->world.getNumCollisionObjects(); }
int PhysicsWorld::triggerPairCount() const { return static_cast<int>(impl_->triggerPairs.size()); }

void PhysicsWorld::Register(Collider* collider) {
    ColliderState& s = collider->state();
    if (s.world == this) return;
    if (s.world) s.world->Unregister(collider);
    // Nothing enters the Bullet world yet. The dirty flag leaves that to the next Sync, when the
    // object's other components may have been registered too.
    s.world = this;
    s.dirty = true;
    impl_->colliders.push_back(collider);
    if (Rigidbody* rb = impl_->BodyFor(collider)) rb->state().dirty = true;
}

void PhysicsWorld::Unregister(Collider* collider) {
    ColliderState& s = collider->state();
    if (s.world != this) return;
    // The collider leaves the simulation and its compound while its shape is still alive, so the
    // caller may destroy it afterwards.
    impl_->RemoveStandalone(collider);
    if (s.partOf) impl_->DetachBody(s.partOf);  // rebuilt without it at the next sync
    impl_->DropPairsOf(collider);
    EraseOne(impl_->colliders, collider);
    s.world = nullptr;
    s.dirty = true;
}

void PhysicsWorld::Register(Rigidbody* body) {
    RigidbodyState& s = body->state();
    if (s.world == this) return;
    if (s.world) s.world->Unregister(body);
    s.world = this;
    s.dirty = true;
    impl_->bodies.push_back(body);
    // Its solid colliders leave the static world for the body at the next sync.
    for (Collider* c : body->GetComponents<Collider>())
        if (impl_->Registered(c)) c->state().dirty = true;
}

void PhysicsWorld::Unregister(Rigidbody* body) {
    RigidbodyState& s = body->state();
    if (s.world != this) return;
    impl_->DetachBody(body);
    EraseOne(impl_->bodies, body);
    s.world = nullptr;
    s.dirty = true;
    // Without an owning object there are no sibling colliders to look up.
    if (body->gameObject()) {
        for (Collider* c : body->GetComponents<Collider>())
            if (impl_->Registered(c)) c->state().dirty = true;  // static from now on
    }
}

void PhysicsWorld::Rebind(Collider* collider) {
    if (!impl_->Registered(collider)) return;
    impl_->BindCollider(collider);
    // BindCollider only marks the body dirty, so the body is rebuilt here to have the new shape in
    // place on return.
    if (Rigidbody* rb = impl_->BodyFor(collider)) impl_->BindBody(rb);
}

void PhysicsWorld::Rebind(Rigidbody* body) {
    if (!impl_->Registered(body)) return;
    impl_->BindBody(body);
    // Triggers on the object take the body's new kind into their pairs.
    for (Collider* c : body->GetComponents<Collider>())
        if (impl_->Registered(c) && c->isTrigger()) impl_->BindCollider(c);
}

void PhysicsWorld::MeshChanged(Collider* collider, Vector3 worldMin, Vector3 worldMax) {
    ColliderState& s = collider->state();
    if (!s.inWorld || !s.object) return;
    // The shape was changed in place, so the broadphase still has its old box until this call.
    impl_->world.updateSingleAabb(s.object.get());
    // The margin widens the box by 0.1 on each side, 0 to 1 becoming -0.1 to 1.1, so bodies
    // resting just off the surface are included.
    const btVector3 lo = ToBt(worldMin) - btVector3(0.1f, 0.1f, 0.1f);
    const btVector3 hi = ToBt(worldMax) + btVector3(0.1f, 0.1f, 0.1f);
    // Cached contacts hold points on triangles that have moved: drop those of the pairs near the
    // change (their contacts are found anew next step) and wake the bodies there.
    struct Cleaner final : btOverlapCallback {
        Cleaner(btCollisionObject* m, btVector3 a, btVector3 b, btOverlappingPairCache* c, btDispatcher* d)
            : mesh(m), lo(a), hi(b), cache(c), dispatcher(d) {}
        bool processOverlap(btBroadphasePair& pair) override {
            auto* o0 = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
            auto* o1 = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
            btCollisionObject* other = o0 == mesh ? o1 : (o1 == mesh ? o0 : nullptr);
            // Returning true would tell Bullet to delete the pair. Every path returns false, so
            // pairs stay and only their cached contacts are cleared.
            if (!other) return false;
            btVector3 a, b;
            other->getCollisionShape()->getAabb(other->getWorldTransform(), a, b);
            if (TestAabbAgainstAabb2(a, b, lo, hi)) {
                cache->cleanOverlappingPair(pair, dispatcher);
                other->activate(true);
            }
            return false;
        }
        btCollisionObject* mesh;
        btVector3 lo, hi;
        btOverlappingPairCache* cache;
        btDispatcher* dispatcher;
    } cleaner(s.object.get(), lo, hi, impl_->broadphase.getOverlappingPairCache(), &impl_->dispatcher);
    impl_->broadphase.getOverlappingPairCache()->processAllOverlappingPairs(&cleaner, &impl_->dispatcher);
    // Sleeping bodies over the change that had no pair yet.
    for (Rigidbody* rb : impl_->bodies) {
        RigidbodyState& b = rb->state();
        if (!b.inWorld || rb->isKinematic()) continue;
        btVector3 a, c;
        b.body->getAabb(a, c);
        if (TestAabbAgainstAabb2(a, c, lo, hi)) b.body->activate(true);
    }
}
