// GameFlow: how the modules below the game flow (items, touch steering, screens) reach the game
// controller, and what they get while there is none.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "game/flow/GameController.h"
#include "game/state/GameFlow.h"
#include "game/state/GameHooks.h"
#include "game/ui/UIController.h"
#include "tests/support/game/GameWorldFixture.h"

namespace {

TEST(GameFlowWithoutController, CallsDoNothingAndQueriesAnswerAsForAnEndedRun) {
    ASSERT_EQ(GameFlow::Current(), nullptr);
    EXPECT_EQ(GameFlow::CurrentState(), LevelState::GameNotActive);
    EXPECT_EQ(GameFlow::ReviveCountDownTime(), 0.0f);
    GameFlow::OnItemAbsorbed();
    GameFlow::OnObstacleAbsorbed();
    GameFlow::OnTapPerformed();
    GameFlow::OnReviveUsed();
    GameFlow::OnGameOverPanelClosed();
    GameFlow::LoadFirstLevel();
    GameFlow::LoadPrevLevel();
    GameFlow::LoadNextLevel();
    GameFlow::ChangeColorPreset();
    GameFlow::SkipFirstStage();
    EXPECT_EQ(GameFlow::Current(), nullptr);
}

class GameFlowTest : public GameWorldFixture {};

TEST_F(GameFlowTest, TheGameControllerIsTheFlowForItsLifetime) {
    LoadGame(3);
    GameController* g = GameController::instance;
    EXPECT_EQ(GameFlow::Current(), static_cast<GameFlow*>(g));
    EXPECT_EQ(GameFlow::ReviveCountDownTime(), GameController::ReviveCountDownTime());
    GameFlow::OnTapPerformed();
    EXPECT_FALSE(g->waitingForTap);
    GameFlow::OnItemAbsorbed();
    EXPECT_EQ(g->currentItemsAbsorbed, 1);
    GameFlow::SkipFirstStage();
    EXPECT_EQ(GameFlow::CurrentState(), LevelState::Changing);

    Object::Destroy(g->gameObject());
    Frames(1);
    EXPECT_EQ(GameFlow::Current(), nullptr);
    EXPECT_EQ(GameFlow::CurrentState(), LevelState::GameNotActive);
}

// With no showGameOverPanel hook the game's own screen opens; a hook replaces it.
TEST_F(GameFlowTest, AnObstacleOpensTheGameOverScreenUnlessAHookReplacesIt) {
    LoadGame(2);
    ASSERT_NE(UIController::instance, nullptr);
    GameController::OnTapPerformed();
    GameController::OnObstacleAbsorbed();
    Seconds(1.1);
    ASSERT_NE(UIController::instance->gameOverPanel, nullptr);
    EXPECT_TRUE(UIController::instance->gameOverPanel->activeSelf());

    std::vector<int> hooked;
    Hooks().showGameOverPanel = [&](int level) { hooked.push_back(level); };
    UIController::instance->gameOverPanel->SetActive(false);
    GameController::instance->StartGame();
    GameController::OnTapPerformed();
    GameController::OnObstacleAbsorbed();
    Seconds(1.1);
    EXPECT_EQ(hooked, (std::vector<int>{2}));
    EXPECT_FALSE(UIController::instance->gameOverPanel->activeSelf());
}

// Without screens the decline path runs at once: the interstitial point of a declined revive,
// then a new attempt of the same level.
TEST_F(GameFlowTest, WithoutScreensAnObstacleDeclinesTheReviveAtOnce) {
    LoadGame(2);
    Object::Destroy(UIController::instance->gameObject());
    Frames(1);
    ASSERT_EQ(UIController::instance, nullptr);
    std::vector<std::string> points;
    Hooks().showFullAd = [&](const std::string& point, GameHooks::Done done) {
        points.push_back(point);
        done(false);
    };
    GameController* g = GameController::instance;
    GameController::OnTapPerformed();
    GameController::OnObstacleAbsorbed();
    Seconds(1.1);
    EXPECT_EQ(points, (std::vector<std::string>{"主_放弃复活"}));
    EXPECT_TRUE(g->waitingForTap);  // the level was reloaded
    EXPECT_EQ(GameFlow::CurrentState(), LevelState::First);
}

}  // namespace
