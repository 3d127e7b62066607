#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "game/ground/GroundGenerator.h"
#include "game/hole/HoleBehabiour.h"
#include "game/hole/LevelItemBehaviour.h"
#include "tests/game/flow/GameWorldFixture.h"

namespace {

using HoleTest = GameWorldFixture;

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

// A level with one normal cube resting on the first playground and nothing else near it.
class HoleWorldTest : public HoleTest {
protected:
    void SetUp() override {
        HoleTest::SetUp();
        content_->levels.Levels()[0] =
            Level("one cube", {{Level::Item::Cube, ItemType::Normal, {2.75f, 0.15f, 4.0f}, {}, {0.3f, 0.3f, 0.3f}, false},
                               {Level::Item::Cube, ItemType::Normal, {1.0f, 0.15f, 8.0f}, {}, {0.3f, 0.3f, 0.3f}, false},
                               {Level::Item::Cube, ItemType::Normal, {2.0f, 0.15f, 20.0f}, {}, {0.3f, 0.3f, 0.3f}, false}});
        LoadGame(1);
        for (LevelItemBehaviour* item : FindObjectsOfType<LevelItemBehaviour>()) {
            if (item->Item() == Level::Item::Cube && item->Transform()->position().z == 4.0f) cube = item;
        }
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
    GroundGenerator::UpdateGround();
    Frames(2);
    EXPECT_FALSE(cube->rigidbodyRef->isKinematic());
    Seconds(1.5);
    EXPECT_FALSE(cube->gameObject()->activeSelf());
    EXPECT_EQ(GameController::instance->currentItemsAbsorbed, 1);
    Seconds(1.0);
    EXPECT_EQ(GameController::instance->currentItemsAbsorbed, 1);
    EXPECT_TRUE(HoleBehabiour::instance->activeCollisions.empty());  // dropped lazily
}

TEST_F(HoleWorldTest, AnItemOnTheDefaultLayerIsNotFreed) {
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
    cube->Transform()->SetPosition({2.75f, -1.5f, 4.0f});
    Frames(1);
    EXPECT_FALSE(cube->gameObject()->activeSelf());
    Seconds(1.5);
    EXPECT_EQ(GameController::CurrentState(), LevelState::GameNotActive);
    EXPECT_FALSE(GameController::instance->reviveUsed);
}

}  // namespace
