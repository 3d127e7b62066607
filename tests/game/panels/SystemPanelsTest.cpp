/*
 * Checks the panels that live beside a run: the quit panel, opened by the back key, and the canvas
 * that holds all panels across scene loads. Input is injected and frames are ticked by hand, and
 * results are read from active flags, the analytics log and the test plug-in's finish count. The
 * last test swaps scenes to see that a second GameController is given the existing panels.
 */
#include "game/panels/QuitPanelManager.h"
#include "tests/game/panels/PanelsFixture.h"

namespace {

using SystemPanelsTest = PanelsFixture;

TEST_F(SystemPanelsTest, BackKeyOpensQuitPanelAndCancelLeavesTheRunAlone) {
    // Both values differ from what a restart sets, LevelState::First and waiting for a tap, so a
    // cancel that restarted the run would show below.
    game->levelState = LevelState::Changing;
    game->waitingForTap = false;
    Input::InjectKey(KeyCode::Escape, true);
    Frames(1);
    Input::InjectKey(KeyCode::Escape, false);
    GameObject* quit = panels.quit->gameObject();
    ASSERT_TRUE(quit->activeSelf());
    // Compares the full log: opening by key logs one event and nothing else.
    EXPECT_EQ(Events(), std::vector<GameEvent>{Ev("退出界面", "进入", "")});
    panels.quit->ClickCancelBtn();
    EXPECT_FALSE(quit->activeSelf());
    EXPECT_EQ(game->levelState, LevelState::Changing);
    EXPECT_FALSE(game->waitingForTap);
    EXPECT_TRUE(Logged(Ev("退出界面", "点击", "cancel")));
    EXPECT_EQ(android->finishCount, 0);
}

TEST_F(SystemPanelsTest, QuitOkFinishesTheApp) {
    panels.quit->gameObject()->SetActive(true);
    panels.quit->ClickOKBtn();
    EXPECT_EQ(android->finishCount, 1);
    EXPECT_TRUE(Logged(Ev("退出界面", "点击", "ok")));
}

TEST_F(SystemPanelsTest, PanelsStartClosedSurviveSceneLoadsAndLogNothingUntilOpened) {
    Frames(1);
    EXPECT_TRUE(Events().empty());
    for (GameObject* go : std::vector<GameObject*>{panels.quit->gameObject(), panels.noNetWork->gameObject(),
                                                   panels.rewardVideo->gameObject()}) {
        EXPECT_FALSE(go->activeSelf()) << go->name();
    }
    // Compares addresses: the root must be in the persistent scene itself, or the next scene load
    // would destroy the panels.
    EXPECT_EQ(panels.root->scene(), &SceneManager::DontDestroyOnLoadScene());
    EXPECT_EQ(game->rewardVideoPanelGo, panels.rewardVideo->gameObject());
    EXPECT_EQ(game->QuitPanelGo, panels.quit->gameObject());
}

// The panels canvas survives scene loads, so a game scene built again in the same process (back
// from the ad test screen) must reuse it: one canvas, its panels handed to the new controller.
TEST_F(SystemPanelsTest, SecondGameSceneReusesThePanelsCanvas) {
    SceneManager::RegisterScene(90, "OtherScene", [](Scene&) {});
    SceneManager::RegisterScene(91, "GameAgain", [](Scene&) {
        auto* again = GameObject::Create("GameController")->AddComponent<GameController>();
        BuildGamePanels(again);
    });
    // Two round trips, so the canvas has to be found again after a reuse and not just after its
    // first build.
    for (int trip = 0; trip < 2; ++trip) {
        SceneManager::LoadScene("OtherScene");
        Frames(1);
        SceneManager::LoadScene("GameAgain");
        Frames(2);
    }
    int canvases = 0;
    GameObject::ForEachActive([&](GameObject* go) {
        if (go->name() == kPanelsCanvasName) ++canvases;
        return true;
    });
    EXPECT_EQ(canvases, 1);
    // The checks use the static instance, because game still points to the controller made in
    // SetUp, before the scene changes.
    ASSERT_NE(GameController::instance, nullptr);
    EXPECT_EQ(GameController::instance->rewardVideoPanelGo, panels.rewardVideo->gameObject());
    EXPECT_EQ(GameController::instance->QuitPanelGo, panels.quit->gameObject());
}

}  // namespace
