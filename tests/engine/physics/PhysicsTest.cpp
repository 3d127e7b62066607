/*
 * Runs physics through the whole engine: tests build game objects with colliders and rigidbodies,
 * step Engine::Tick and then read transforms, velocities or trigger counts. Objects join the
 * physics world, and changes to them reach it, as steps run, which is why the tests step before
 * they check. Covered are falling and resting, force modes, trigger messages, layer filtering,
 * raycasts and the lifetime of the world. Expected numbers follow from the fixed step of 0.02 s.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/ConvexCollider.h"
#include "engine/physics/CylinderCollider.h"
#include "engine/physics/LayerMask.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"

namespace {

// The engine, the physics settings and the layer names are static. Resetting the names as well
// keeps layer numbers the same whichever test runs first.
class PhysicsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::ResetForTests();
        Physics::ResetForTests();
        LayerMask::ResetForTests();
        Debug::SetConsoleEnabled(false);
    }
    void TearDown() override {
        Engine::ResetForTests();
        Physics::ResetForTests();
    }
    // One frame of 0.02 s is exactly one fixed step.
    static void Steps(int n) {
        for (int i = 0; i < n; ++i) Engine::Tick(0.02);
    }

    template <class C>
    static GameObject* Body(const char* name, Vector3 at, bool kinematic, bool trigger = false) {
        // Builds an object with a collider of type C and a rigidbody. The position is set before
        // the components are added, so they start out in the right place.
        GameObject* go = GameObject::Create(name);
        go->transform()->SetPosition(at);
        go->AddComponent<C>()->SetIsTrigger(trigger);
        go->AddComponent<Rigidbody>()->SetIsKinematic(kinematic);
        return go;
    }
    // Without a rigidbody the collider is static: it holds others up but does not move.
    static GameObject* StaticBox(Vector3 at, Vector3 size) {
        GameObject* go = GameObject::Create("ground");
        go->transform()->SetPosition(at);
        go->AddComponent<BoxCollider>()->SetSize(size);
        return go;
    }
};

// Counts trigger messages and remembers who came in.
struct TriggerLog : Behaviour {
    void OnTriggerEnter(Collider* other) override {
        ++enters;
        lastOther = other;
    }
    void OnTriggerExit(Collider* other) override {
        ++exits;
        lastOther = other;
    }
    int enters = 0;
    int exits = 0;
    Collider* lastOther = nullptr;
};

TEST_F(PhysicsTest, BodyFallsUnderGravity) {
    GameObject* ball = Body<SphereCollider>("ball", {0, 10, 0}, false);
    Steps(50);  // one second
    const Vector3 p = ball->transform()->position();
    // Semi-implicit Euler over 50 steps: 10 - 9.81 * 0.02^2 * (50 * 51 / 2).
    EXPECT_NEAR(p.y, 10.0f - 9.81f * 0.0004f * 1275.0f, 0.01f);
    // 50 steps each add 9.81 * 0.02 to the speed, which makes 9.81 after one second.
    EXPECT_NEAR(ball->GetComponent<Rigidbody>()->velocity().y, -9.81f, 0.01f);
    EXPECT_NEAR(p.x, 0.0f, 1e-5f);
}

TEST_F(PhysicsTest, KinematicBodyRestsUntilSwitchedDynamic) {
    GameObject* item = Body<BoxCollider>("item", {1, 3, 2}, true);
    Steps(25);
    // Exact equality: a kinematic body is not moved by gravity at all, not even by a rounding
    // error.
    EXPECT_EQ(item->transform()->position(), (Vector3{1, 3, 2}));
    item->GetComponent<Rigidbody>()->SetIsKinematic(false);
    Steps(25);
    // 25 steps of free fall cover 9.81 * 0.0004 * (25 * 26 / 2), about 1.28, well over the 0.5
    // asked for.
    EXPECT_LT(item->transform()->position().y, 3.0f - 0.5f);
}

TEST_F(PhysicsTest, DynamicBodyRestsOnStaticBoxAndUseGravityOffFloats) {
    // The box is 1 high and centred at -0.5, so its top lies at y = 0 and the ball comes to rest
    // with its centre one radius, 0.5, above it.
    StaticBox({0, -0.5f, 0}, {10, 1, 10});
    GameObject* ball = Body<SphereCollider>("ball", {0, 2, 0}, false);
    GameObject* floater = Body<CylinderCollider>("floater", {3, 2, 0}, false);
    floater->GetComponent<Rigidbody>()->SetUseGravity(false);
    Steps(150);
    EXPECT_NEAR(ball->transform()->position().y, 0.5f, 0.05f);
    EXPECT_NEAR(floater->transform()->position().y, 2.0f, 1e-4f);
}

TEST_F(PhysicsTest, ForceModesChangeVelocityAsDocumented) {
    struct Case {
        ForceMode mode;
        float mass;
        float expectedVx;  // after one 0.02 s step with force (10, 0, 0)
    };
    // With mass 2 the results are 0.1, 0.2, 5 and 10. Force and Impulse divide by the mass, the
    // other two ignore it; Force and Acceleration act over the step's 0.02 s, the other two at
    // once.
    const Case cases[] = {
        {ForceMode::Force, 2.0f, 10.0f / 2.0f * 0.02f},
        {ForceMode::Acceleration, 2.0f, 10.0f * 0.02f},
        {ForceMode::Impulse, 2.0f, 10.0f / 2.0f},
        {ForceMode::VelocityChange, 2.0f, 10.0f},
    };
    for (const Case& c : cases) {
        Engine::ResetForTests();
        GameObject* go = Body<SphereCollider>("b", {0, 0, 0}, false);
        auto* rb = go->GetComponent<Rigidbody>();
        // Gravity is off so that the push is the only thing changing the velocity.
        rb->SetUseGravity(false);
        rb->SetMass(c.mass);
        Steps(1);  // joined the world
        rb->AddForce({10, 0, 0}, c.mode);
        Steps(1);
        EXPECT_NEAR(rb->velocity().x, c.expectedVx, 1e-4f) << static_cast<int>(c.mode);
    }
}

TEST_F(PhysicsTest, TriggerReportsEnterAndExitOnceToBothObjects) {
    // Both bodies are kinematic and are moved through their transforms; the trigger must still
    // notice them.
    GameObject* hole = Body<BoxCollider>("hole", {0, 0, 0}, true, true);
    auto* holeLog = hole->AddComponent<TriggerLog>();
    GameObject* item = Body<ConvexCollider>("item", {5, 0, 0}, true);
    auto* itemLog = item->AddComponent<TriggerLog>();

    Steps(3);
    EXPECT_EQ(holeLog->enters, 0);
    item->transform()->SetPosition({0.2f, 0, 0});
    // Several steps pass while the item stays inside, which shows that staying does not repeat the
    // enter message.
    Steps(5);
    EXPECT_EQ(holeLog->enters, 1);
    EXPECT_EQ(itemLog->enters, 1);
    EXPECT_EQ(holeLog->lastOther, item->GetComponent<Collider>());
    EXPECT_EQ(itemLog->lastOther, hole->GetComponent<Collider>());
    EXPECT_EQ(holeLog->exits, 0);

    item->transform()->SetPosition({5, 0, 0});
    Steps(5);
    EXPECT_EQ(holeLog->enters, 1);
    EXPECT_EQ(holeLog->exits, 1);
    EXPECT_EQ(itemLog->exits, 1);
}

// The hole's pattern: the trigger frees what enters it; the freed body keeps overlapping and must
// not enter again. A body switched off inside reports no exit and enters anew when back.
TEST_F(PhysicsTest, FreeingABodyInsideTheTriggerDoesNotReenter) {
    struct Freer : Behaviour {
        void OnTriggerEnter(Collider* other) override {
            ++enters;
            // attachedRigidbody is used unchecked, which works because the item made by Body has
            // one. With gravity off the freed item stays inside the trigger.
            other->attachedRigidbody()->SetIsKinematic(false);
            other->attachedRigidbody()->SetUseGravity(false);
        }
        void OnTriggerExit(Collider*) override { ++exits; }
        int enters = 0, exits = 0;
    };
    GameObject* hole = Body<BoxCollider>("hole", {0, 0, 0}, true, true);
    hole->GetComponent<BoxCollider>()->SetSize({3, 3, 3});
    auto* freer = hole->AddComponent<Freer>();
    GameObject* item = Body<SphereCollider>("item", {0, 0, 0}, true);
    // The switch from kinematic to dynamic happens during the first contact; the steps after it
    // would reveal a second enter.
    Steps(10);
    EXPECT_EQ(freer->enters, 1);
    EXPECT_FALSE(item->GetComponent<Rigidbody>()->isKinematic());

    item->SetActive(false);
    Steps(3);
    EXPECT_EQ(freer->exits, 0);
    item->SetActive(true);
    Steps(3);
    EXPECT_EQ(freer->enters, 2);
}

TEST_F(PhysicsTest, LayerMatrixIgnoresPairs) {
    // The cases rely on these numbers: the item's layer is given as 8 or 0, while hole and ground
    // stay on Default.
    const int absorbing = LayerMask::NameToLayer("Absorbing");
    ASSERT_EQ(absorbing, 8);
    ASSERT_EQ(LayerMask::NameToLayer("Default"), 0);
    struct Case {
        int itemLayer;
        bool ignoreDefaultAbsorbing;
        bool expectTrigger;
        bool expectRests;  // on the ground (layer Default)
    };
    // In the second case the item ignores both the hole and the ground, since both are on Default.
    // It falls about 7.2 in 60 steps, from 2 to about -5.2, while a resting ball stays near 0.5;
    // the 0.4 below separates the two.
    const Case cases[] = {
        {absorbing, false, true, true},
        {absorbing, true, false, false},
        {0, false, true, true},
    };
    for (const Case& c : cases) {
        Engine::ResetForTests();
        Physics::ResetForTests();
        Physics::IgnoreLayerCollision(0, absorbing, c.ignoreDefaultAbsorbing);
        // Asked with the layers swapped, since ignoring a pair holds in both directions.
        EXPECT_EQ(Physics::GetIgnoreLayerCollision(absorbing, 0), c.ignoreDefaultAbsorbing);
        StaticBox({0, -0.5f, 0}, {10, 1, 10});
        GameObject* hole = Body<BoxCollider>("hole", {0, 0.5f, 0}, true, true);
        auto* log = hole->AddComponent<TriggerLog>();
        GameObject* item = Body<SphereCollider>("item", {0, 2, 0}, false);
        item->SetLayer(c.itemLayer);
        Steps(60);
        EXPECT_EQ(log->enters > 0, c.expectTrigger) << c.itemLayer << " " << c.ignoreDefaultAbsorbing;
        EXPECT_EQ(item->transform()->position().y > 0.4f, c.expectRests) << c.itemLayer;
    }
}

TEST_F(PhysicsTest, LayerChangeAtRunTimeTakesEffectAtNextStep) {
    const int absorbing = LayerMask::NameToLayer("Absorbing");
    Physics::IgnoreLayerCollision(0, absorbing, true);
    GameObject* hole = Body<BoxCollider>("hole", {0, 0, 0}, true, true);
    auto* log = hole->AddComponent<TriggerLog>();
    GameObject* item = Body<SphereCollider>("item", {0, 0, 0}, true);
    // The layer is set before the first step, so the overlap is filtered from the start and no
    // enter slips through.
    item->SetLayer(absorbing);
    Steps(3);
    EXPECT_EQ(log->enters, 0);
    item->SetLayer(0);  // the level controller's Deactivate/Activate pattern, reversed
    Steps(3);
    EXPECT_EQ(log->enters, 1);
}

TEST_F(PhysicsTest, RaycastHitsNearestColliderInMask) {
    GameObject* low = StaticBox({0, 0, 0}, {2, 1, 2});
    GameObject* high = StaticBox({0, 3, 0}, {2, 1, 2});
    high->SetLayer(LayerMask::NameToLayer("Water"));
    RaycastHit hit;
    // The upper box spans y 2.5 to 3.5, so the ray from 10 hits its top at 3.5 after 6.5 units,
    // with the normal pointing up.
    ASSERT_TRUE(Physics::Raycast({0, 10, 0}, {0, -1, 0}, &hit));
    EXPECT_EQ(hit.collider, high->GetComponent<Collider>());
    EXPECT_NEAR(hit.point.y, 3.5f, 1e-3f);
    EXPECT_NEAR(hit.distance, 6.5f, 1e-3f);
    EXPECT_NEAR(hit.normal.y, 1.0f, 1e-4f);
    // The mask leaves out the upper box, so the ray passes through it and finds the lower one.
    ASSERT_TRUE(Physics::Raycast({0, 10, 0}, {0, -1, 0}, &hit, 100.0f, LayerMask::GetMask({"Default"})));
    EXPECT_EQ(hit.collider, low->GetComponent<Collider>());
    // The boxes reach only from -1 to 1 in x, so a ray at x = 5 misses. The next ray is limited to
    // 5 units and ends before the first hit at 6.5.
    EXPECT_FALSE(Physics::Raycast({5, 10, 0}, {0, -1, 0}, &hit));
    EXPECT_FALSE(Physics::Raycast({0, 10, 0}, {0, -1, 0}, &hit, 5.0f));
}

TEST_F(PhysicsTest, WorldSurvivesResetAndComesBackFresh) {
    Body<SphereCollider>("ball", {0, 10, 0}, false);
    Steps(1);
    ASSERT_NE(PhysicsWorld::Current(), nullptr);
    EXPECT_EQ(PhysicsWorld::Current()->objectCount(), 1);
    Engine::ResetForTests();
    // The reset removes the world itself; a new one exists again after the next body has been
    // stepped. Its count of 1 shows that the old ball was not carried over.
    EXPECT_EQ(PhysicsWorld::Current(), nullptr);
    Body<SphereCollider>("ball", {0, 10, 0}, false);
    Steps(1);
    EXPECT_EQ(PhysicsWorld::Current()->objectCount(), 1);
}

TEST_F(PhysicsTest, DestroyedAndDisabledCollidersLeaveTheWorld) {
    GameObject* a = StaticBox({0, 0, 0}, {1, 1, 1});
    GameObject* b = Body<SphereCollider>("b", {3, 0, 0}, true);
    Steps(1);
    // Both count: the static box has no rigidbody but is an object in the world all the same.
    EXPECT_EQ(PhysicsWorld::Current()->objectCount(), 2);
    // Disabling takes the collider out of the world but keeps the component, so it can be enabled
    // again below; the destroyed body is gone for good.
    a->GetComponent<BoxCollider>()->SetEnabled(false);
    Object::Destroy(b);
    Steps(1);
    EXPECT_EQ(PhysicsWorld::Current()->objectCount(), 0);
    a->GetComponent<BoxCollider>()->SetEnabled(true);
    Steps(1);
    EXPECT_EQ(PhysicsWorld::Current()->objectCount(), 1);
}

}  // namespace
