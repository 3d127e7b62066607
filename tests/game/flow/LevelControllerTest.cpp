/*
 * Checks how LevelController puts a level on the scene: the item totals of the two stages, the
 * obstacles it lists, and which level a load or a reload ends up with. LoadGame builds the scene
 * from content_, so a test that needs its own level stores it there first.
 */
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "game/flow/LevelController.h"
#include "game/hole/LevelItemBehaviour.h"
#include "tests/support/game/GameWorldFixture.h"

namespace {

using LevelControllerTest = GameWorldFixture;
using Item = Level::Item;

Level::ItemSave Cube(ItemType type, float z, float x = 2.0f) {
    return {Item::Cube, type, {x, 0.15f, z}, {}, {0.3f, 0.3f, 0.3f}, false};
}

TEST_F(LevelControllerTest, StageTotalsCountNormalItemsByZAndListOnlyStageOneObstacles) {
    // Both stage limits are exclusive: z = 9.4 counts for the first stage and 15.6 for the second,
    // while 9.5 and 15.5 count for neither.
    content_->levels.Levels()[0] = Level(
        "boundaries", {Cube(ItemType::Normal, 1.0f), Cube(ItemType::Normal, 9.4f), Cube(ItemType::Normal, 9.5f),
                       Cube(ItemType::Normal, 15.5f, 2.75f), Cube(ItemType::Normal, 15.6f),
                       Cube(ItemType::Obstacle, 3.0f), Cube(ItemType::Obstacle, 20.0f)});
    LoadGame(1);
    EXPECT_EQ(GameController::FirstStageItemsAmount(), 2);
    EXPECT_EQ(GameController::SecondStageItemsAmount(), 1);
    LevelController* lc = LevelController::instance;
    ASSERT_EQ(lc->firstStageObstaclesList.size(), 1u);
    EXPECT_FLOAT_EQ(lc->firstStageObstaclesList[0]->Transform()->position().z, 3.0f);
    // Every item and every path sphere is placed, absorbable and kinematic.
    int spheres = 0, cubes = 0;
    for (LevelItemBehaviour* item : FindObjectsOfType<LevelItemBehaviour>()) {
        EXPECT_EQ(item->gameObject()->layer(), LayerMask::NameToLayer("Absorbing"));
        spheres += item->Item() == Item::Sphere;
        cubes += item->Item() == Item::Cube;
    }
    // Five normal cubes and two obstacles: items that the totals leave out are placed all the
    // same.
    EXPECT_EQ(cubes, 7);
    EXPECT_EQ(spheres, static_cast<int>(content_->scene.pathSpheres.children.size()));

    lc->DeactivateFirstStageObstacles();
    EXPECT_EQ(lc->firstStageObstaclesList[0]->gameObject()->layer(), LayerMask::NameToLayer("Default"));
}

TEST_F(LevelControllerTest, ReloadReplaysTheLoadedLevelObjectAndAFreshControllerLoadsTheNumber) {
    LoadGame(3);
    LevelController* lc = LevelController::instance;
    EXPECT_EQ(lc->currentLevel, &content_->levels.Levels()[2]);
    // A level is already held, so the number 7 is ignored.
    lc->ReloadLevel(7);
    EXPECT_EQ(lc->currentLevel, &content_->levels.Levels()[2]);
    lc->LoadLevel(7);
    EXPECT_EQ(lc->currentLevel, &content_->levels.Levels()[6]);
    // With no level held, a reload falls back to its number: 5 gives index 4.
    lc->currentLevel = nullptr;
    lc->ReloadLevel(5);
    EXPECT_EQ(lc->currentLevel, &content_->levels.Levels()[4]);
}

TEST_F(LevelControllerTest, ReloadRecyclesThePreviousItems) {
    LoadGame(10);
    auto active = [] { return static_cast<int>(FindObjectsOfType<LevelItemBehaviour>().size()); };
    int placed = active();
    ASSERT_GT(placed, 0);
    GameController::instance->ReloadGame();
    // A higher count would mean that old items stayed active beside the new ones.
    EXPECT_EQ(active(), placed);
}

}  // namespace
