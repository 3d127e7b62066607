/*
 * Checks how the hole pulls, frees and counts level items. The pull is tested as plain arithmetic
 * on a hole outside the game world; the other tests load level 1 through the fixture and read the
 * results from the singletons and the item itself. Content is changed before LoadGame, since
 * loading builds the scene from it. Where a test moves the hole by hand, it calls UpdateGround
 * next and then steps time so that physics can act.
 */
#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshFilter.h"
#include "game/ground/GroundGenerator.h"
#include "game/hole/HoleBehabiour.h"
#include "game/hole/LevelItemBehaviour.h"
#include "tests/support/game/GameWorldFixture.h"

namespace {

using HoleTest = GameWorldFixture;

// The two points lie 0.49 and 0.51 from the centre, on either side of the opening's edge. With a
// force of 10 the inner one gives 5 * 10 = 50 straight down, the outer one 10 / 2 = 5 along -x,
// because that point sits on the +x side of the hole.
TEST(HolePull, InsideTheOpeningDownFiveTimesElseTowardTheHoleAtHalfStrength) {
    HoleBehabiour hole;
    hole.absorbForce = 10.0f;
    Vector3 center{2.0f, 0.0f, 3.0f};
    Vector3 down = hole.PullForce(center, center + Vector3{0.49f, 0.0f, 0.0f});
    EXPECT_EQ(down, (Vector3{0.0f, -50.0f, 0.0f}));
    Vector3 toward = hole.PullForce(center, center + Vector3{0.51f, 0.0f, 0.0f});
    EXPECT_NEAR(toward.x, -5.0f, 1e-5f);
    EXPECT_NEAR(toward.y, 0.0f, 1e-5f);
    EXPECT_NEAR(toward.z, 0.0f, 1e-5f);
}

// The hole settings' wall mesh is what the scene draws at the hole and what the ground generator
// cuts the openings to: its ring size sets the playground meshes' layout, its depth the walls.
TEST_F(HoleTest, TheWallMeshComesFromTheHoleSettings) {
    // Both values must be in place before LoadGame, which builds the wall mesh from them.
    content_->hole.wallMesh.segments = 16;
    content_->hole.wallMesh.depth = 2.5f;
    LoadGame(1);
    GroundGenerator* generator = GroundGenerator::instance.get();
    ASSERT_NE(generator, nullptr);
    ASSERT_TRUE(generator->holeMesh);
    const Mesh& wall = *generator->holeMesh;
    EXPECT_EQ(wall.vertices.size(), 32u);  // top and bottom ring of 16
    float bottom = 0.0f;
    for (const Vector3& v : wall.vertices) bottom = std::min(bottom, v.y);
    EXPECT_FLOAT_EQ(bottom, -2.5f);
    ASSERT_NE(HoleBehabiour::instance, nullptr);
    GameObject* drawn = HoleBehabiour::instance->aroundHoleMeshObject;  // off until the transfer
    ASSERT_NE(drawn, nullptr);
    EXPECT_EQ(drawn->GetComponent<MeshFilter>()->sharedMesh(), generator->holeMesh);
    // V + N + 16 vertices: 32 wall vertices, four quadrant lists of 16 / 4 + 1 ring points, 16 grid points.
    EXPECT_EQ(generator->firstGroundMeshFilter->mesh()->vertices.size(), 32u + 20u + 16u);
}

// A level with one normal cube resting on the first playground and nothing else near it.
class HoleWorldTest : public HoleTest {
protected:
    void SetUp() override {
        HoleTest::SetUp();
        // Index 0 is level number 1. The other two cubes lie 4 and 16 units further along z, so
        // they stay out of the count while the hole sits over the first one.
        content_->levels.Levels()[0] = Level(
            "one cube", {{Level::Item::Cube, ItemType::Normal, {2.75f, 0.15f, 4.0f}, {}, {0.3f, 0.3f, 0.3f}, false},
                         {Level::Item::Cube, ItemType::Normal, {1.0f, 0.15f, 8.0f}, {}, {0.3f, 0.3f, 0.3f}, false},
                         {Level::Item::Cube, ItemType::Normal, {2.0f, 0.15f, 20.0f}, {}, {0.3f, 0.3f, 0.3f}, false}});
        LoadGame(1);
        for (LevelItemBehaviour* item : FindObjectsOfType<LevelItemBehaviour>()) {
            if (item->Item() == Level::Item::Cube && item->Transform()->position().z == 4.0f) cube = item;
        }
        // A fatal failure in SetUp keeps the test body from running, so the tests can use cube
        // without a null check.
        ASSERT_NE(cube, nullptr);
        GameController::OnTapPerformed();
    }
    LevelItemBehaviour* cube = nullptr;
};

TEST_F(HoleWorldTest, AnItemRestsUntilTheHoleArrivesThenFallsThroughAndReportsOnce) {
    Seconds(1.0);
    EXPECT_NEAR(cube->Transform()->position().y, 0.15f, 1e-4f);  // kinematic, untouched
    EXPECT_TRUE(cube->rigidbodyRef->isKinematic());
    HoleBehabiour::Transform()->SetPosition({2.75f, 0.0f, 4.0f});
    // The hole was moved by hand, so the openings have to be cut again at its new place before the
    // item can drop.
    GroundGenerator::UpdateGround();
    Frames(2);
    EXPECT_FALSE(cube->rigidbodyRef->isKinematic());
    Seconds(1.5);
    EXPECT_FALSE(cube->gameObject()->activeSelf());
    EXPECT_EQ(GameController::instance->currentItemsAbsorbed, 1);
    // One more second gives a repeated report the chance to show up; the count must stay at 1.
    Seconds(1.0);
    EXPECT_EQ(GameController::instance->currentItemsAbsorbed, 1);
    EXPECT_TRUE(HoleBehabiour::instance->activeCollisions.empty());  // dropped lazily
}

TEST_F(HoleWorldTest, AnItemOnTheDefaultLayerIsNotFreed) {
    // Deactivate leaves the object itself switched on, as the activeSelf check below confirms, so
    // the cube still rests right over the hole and yet is not made dynamic.
    cube->Deactivate();
    HoleBehabiour::Transform()->SetPosition({2.75f, 0.0f, 4.0f});
    GroundGenerator::UpdateGround();
    Seconds(1.0);
    EXPECT_TRUE(cube->rigidbodyRef->isKinematic());
    EXPECT_TRUE(cube->gameObject()->activeSelf());
    EXPECT_EQ(GameController::instance->currentItemsAbsorbed, 0);
}

TEST_F(HoleWorldTest, ALeavingColliderThatWasNeverRecordedChangesNothing) {
    HoleBehabiour* hole = HoleBehabiour::instance;
    auto* other = cube->GetComponent<BoxCollider>();
    // The handlers are called directly with no frame in between, so the list changes only through
    // these calls.
    hole->OnTriggerEnter(other);
    ASSERT_EQ(hole->activeCollisions.size(), 1u);
    GameObject* stranger = GameObject::Create("stranger");
    stranger->AddComponent<Rigidbody>();
    hole->OnTriggerExit(stranger->AddComponent<BoxCollider>());
    EXPECT_EQ(hole->activeCollisions.size(), 1u);
    hole->OnTriggerExit(other);
    EXPECT_TRUE(hole->activeCollisions.empty());
    EXPECT_FALSE(cube->rigidbodyRef->isKinematic());  // stays dynamic
}

TEST_F(HoleWorldTest, AnObstacleFallingAfterTheRunEndedIsSwitchedOffButIgnored) {
    cube->Init(ItemType::Obstacle);
    GameController::instance->levelState = LevelState::GameNotActive;
    // At y -1.5 the item is already under the ground, so a single frame is enough to switch it
    // off.
    cube->Transform()->SetPosition({2.75f, -1.5f, 4.0f});
    Frames(1);
    EXPECT_FALSE(cube->gameObject()->activeSelf());
    // Leaves time for a delayed reaction to the obstacle, which would show as a changed state or a
    // used revive.
    Seconds(1.5);
    EXPECT_EQ(GameController::CurrentState(), LevelState::GameNotActive);
    EXPECT_FALSE(GameController::instance->reviveUsed);
}

}  // namespace
