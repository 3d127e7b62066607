#include "game/panels/QuitPanelManager.h"
#include "tests/game/panels/PanelsFixture.h"

namespace {

using SystemPanelsTest = PanelsFixture;

TEST_F(SystemPanelsTest, BackKeyOpensQuitPanelAndCancelLeavesTheRunAlone) {
    game->levelState = LevelState::Changing;
    game->waitingForTap = false;
    Input::InjectKey(KeyCode::Escape, true);
    Frames(1);
    Input::InjectKey(KeyCode::Escape, false);
    GameObject* quit = panels.quit->gameObject();
    ASSERT_TRUE(quit->activeSelf());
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
    EXPECT_EQ(panels.root->scene(), &SceneManager::DontDestroyOnLoadScene());
    EXPECT_EQ(game->rewardVideoPanelGo, panels.rewardVideo->gameObject());
    EXPECT_EQ(game->QuitPanelGo, panels.quit->gameObject());
}

}  // namespace
