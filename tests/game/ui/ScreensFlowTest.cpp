#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/ui/GameScreens.h"
#include "game/ui/UIController.h"
#include "tests/support/game/GameWorldFixture.h"

namespace {

// The full game scene with the screens, as the app builds it; interstitial requests are held
// until the test answers them, analytics lines are recorded.
class ScreensFlowTest : public GameWorldFixture {
protected:
    void LoadWithScreens(int level) {
        KitSettings::CurrentLevel().Set(level);
        GameScene::Register(content_);  // the game scene builds its screens
        Hooks().showFullAd = [this](const std::string& point, GameHooks::Done done) {
            adPoints.push_back(point);
            pendingAd = std::move(done);
        };
        Hooks().logEvent = [this](const std::string& a, const std::string& b, const std::string& c) {
            events.push_back(a + "/" + b + "/" + c);
        };
        Hooks().logEventForApp = [this](const std::string& a, const std::string& b, const std::string& c) {
            events.push_back("app:" + a + "/" + b + "/" + c);
        };
        Hooks().showRewardVideoGetGift = [this](const std::string& place, GameHooks::Done done) {
            rewardPlaces.push_back(place);
            pendingReward = std::move(done);
        };
        SceneManager::LoadScene(GameScene::kBuildIndex);
        Frames(2);
        ASSERT_NE(UIController::instance, nullptr);
        ui = UIController::instance;
    }
    void AnswerAd(bool shown = false) {
        ASSERT_TRUE(pendingAd);
        auto done = std::move(pendingAd);
        pendingAd = nullptr;
        done(shown);
    }
    // Taps the centre of a widget through injected input, as a finger would.
    void TapOn(const char* path) {
        GameObject* go = GameObject::Find(path);
        ASSERT_NE(go, nullptr) << path;
        Rect2D r = go->GetComponent<UI::RectTransform>()->ScreenRect();
        float x = r.x + r.width * 0.5f, y = r.y + r.height * 0.5f;
        Input::InjectPointerDown(x, y);
        Frames(1);
        Input::InjectPointerUp(x, y);
        Frames(1);
    }
    void LoseRun() {
        GameController::OnTapPerformed();
        GameController::OnObstacleAbsorbed();
        Seconds(1.05);  // the controller opens the game-over panel 1 s after the obstacle
        ASSERT_TRUE(ui->gameOverPanel->activeSelf());
        // The menu's secondary point (its hide animation ended meanwhile) is answered and forgotten.
        if (pendingAd) AnswerAd(false);
        adPoints.clear();
        events.clear();
    }
    int Count(const std::string& point) const {
        return static_cast<int>(std::count(adPoints.begin(), adPoints.end(), point));
    }

    UIController* ui = nullptr;
    std::vector<std::string> adPoints, events, rewardPlaces;
    GameHooks::Done pendingAd, pendingReward;
};

TEST_F(ScreensFlowTest, LevelStartShowsTheMenuWithCurrentAndNextLevel) {
    LoadWithScreens(48);
    EXPECT_EQ(ui->currentLevelText->text, "48");
    EXPECT_EQ(ui->nextLevelText->text, "49");
    EXPECT_TRUE(ui->menuPanel->activeInHierarchy());
    EXPECT_FALSE(ui->gameOverPanel->activeSelf());
    EXPECT_FALSE(ui->levelCompletedPanel->activeSelf());
    EXPECT_EQ(ui->firstStageFillImage->fillAmount(), 0.0f);
    EXPECT_EQ(ui->secondStageFillImage->fillAmount(), 0.0f);
}

TEST_F(ScreensFlowTest, ProgressGoesToTheFirstBarOnlyInTheFirstStage) {
    LoadWithScreens(3);
    struct Case {
        LevelState state;
        bool first;
    };
    for (Case c : {Case{LevelState::First, true}, Case{LevelState::Second, false}, Case{LevelState::Changing, false},
                   Case{LevelState::GameNotActive, false}}) {
        ui->firstStageFillImage->SetFillAmount(0);
        ui->secondStageFillImage->SetFillAmount(0);
        UIController::UpdateLevelProgress(c.state, 0.4f);
        EXPECT_EQ(ui->firstStageFillImage->fillAmount(), c.first ? 0.4f : 0.0f) << static_cast<int>(c.state);
        EXPECT_EQ(ui->secondStageFillImage->fillAmount(), c.first ? 0.0f : 0.4f) << static_cast<int>(c.state);
    }
}

TEST_F(ScreensFlowTest, PressOnThePlayfieldStartsPlayAndTheHiddenMenuAsksForTheSecondaryPoint) {
    LoadWithScreens(2);
    TapOn("GameCanvas/MenuPanel/TapToPlayButton");
    EXPECT_FALSE(GameController::WaitingForTap());
    Seconds(0.5);  // the hide animation (0.35 s) ends with its event
    EXPECT_EQ(adPoints, (std::vector<std::string>{"次_游戏SwipeToStart"}));
    EXPECT_EQ(events, (std::vector<std::string>{"开局数//", "app:游戏界面/点击/SwipeToStart",
                                                "广告机会/全屏机会/次_游戏SwipeToStart"}));
    EXPECT_TRUE(ui->menuPanel->activeSelf());  // until the request has finished
    AnswerAd(false);
    EXPECT_FALSE(ui->menuPanel->activeSelf());
    Seconds(1);
    EXPECT_EQ(adPoints.size(), 1u);
}

TEST_F(ScreensFlowTest, DeveloperButtonsTakeThePressBeforeThePressArea) {
    LoadWithScreens(6);
    TapOn("GameCanvas/MenuPanel/DeveloperButtons/NextLevelButton");
    Frames(2);
    EXPECT_EQ(GameController::instance->currentLevel, 7);
    EXPECT_TRUE(GameController::WaitingForTap());
    EXPECT_EQ(ui->currentLevelText->text, "7");
    TapOn("GameCanvas/MenuPanel/DeveloperButtons/PrevLevelButton");
    TapOn("GameCanvas/MenuPanel/DeveloperButtons/PrevLevelButton");
    Frames(2);
    EXPECT_EQ(GameController::instance->currentLevel, 5);
    TapOn("GameCanvas/MenuPanel/DeveloperButtons/FirstLevelButton");
    Frames(2);
    EXPECT_EQ(GameController::instance->currentLevel, 1);
    // None of these presses started play: the menu is still up and never hid.
    Seconds(1);
    EXPECT_TRUE(GameController::WaitingForTap());
    EXPECT_EQ(ui->menuPanel->GetComponent<UI::CanvasGroup>()->alpha, 1.0f);
    EXPECT_TRUE(adPoints.empty());
}

// Once play has started the menu hides (0.35 s) and then asks for its secondary point; a level
// button pressed meanwhile must not load another level, or the next menu, its "开局数" and its
// ad point would be lost.
TEST_F(ScreensFlowTest, LevelButtonsTakeNoPressWhileTheMenuHides) {
    for (const char* button : {"FirstLevelButton", "PrevLevelButton", "NextLevelButton"}) {
        SCOPED_TRACE(button);
        adPoints.clear();
        events.clear();
        LoadWithScreens(6);
        TapOn("GameCanvas/MenuPanel/TapToPlayButton");
        ASSERT_FALSE(GameController::WaitingForTap());
        TapOn((std::string("GameCanvas/MenuPanel/DeveloperButtons/") + button).c_str());
        Frames(2);
        EXPECT_EQ(GameController::instance->currentLevel, 6);
        EXPECT_FALSE(GameController::WaitingForTap());
        Seconds(0.5);
        EXPECT_EQ(adPoints, (std::vector<std::string>{"次_游戏SwipeToStart"}));
        EXPECT_EQ(std::count(events.begin(), events.end(), "开局数//"), 1);
        AnswerAd(false);
        EXPECT_FALSE(ui->menuPanel->activeSelf());
    }
}

TEST_F(ScreensFlowTest, CountdownLabelsRunFromSixToOneThenDeclineOnce) {
    LoadWithScreens(12);
    ASSERT_FLOAT_EQ(GameController::ReviveCountDownTime(), 5.0f);
    std::vector<std::string> labels;
    // The label as the panel opens, before any frame of the countdown has passed.
    Hooks().showGameOverPanel = [&](int level) {
        UIController::ShowGameOverPanel(level);
        labels.push_back(ui->countDownText->text);
    };
    LoseRun();
    EXPECT_EQ(ui->gameOverStageText->text, "STAGE 12");
    float lastFill = 2;
    bool fillFalls = true;
    for (int i = 0; i < 6 * 60 && adPoints.empty(); ++i) {
        if (labels.empty() || labels.back() != ui->countDownText->text) labels.push_back(ui->countDownText->text);
        fillFalls = fillFalls && ui->countDownFillImage->fillAmount() <= lastFill;
        lastFill = ui->countDownFillImage->fillAmount();
        Frames(1);
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"6", "5", "4", "3", "2", "1"}));
    EXPECT_TRUE(fillFalls);
    EXPECT_LT(lastFill, 0.02f);
    EXPECT_EQ(adPoints, (std::vector<std::string>{"主_放弃复活"}));
    // The panel waits for the interstitial, then the level restarts.
    Seconds(2);
    EXPECT_TRUE(ui->gameOverPanel->activeSelf());
    EXPECT_EQ(Count("主_放弃复活"), 1);
    AnswerAd(true);
    EXPECT_FALSE(ui->gameOverPanel->activeSelf());
    EXPECT_TRUE(GameController::WaitingForTap());
    EXPECT_EQ(GameController::instance->currentLevel, 12);
    EXPECT_NE(std::find(events.begin(), events.end(), "app:复活界面/点击/nothanks"), events.end());
}

TEST_F(ScreensFlowTest, NoThanksPressedTwiceWhileTheAdvertIsPendingDeclinesOnce) {
    LoadWithScreens(4);
    LoseRun();
    TapOn("GameCanvas/GameOverPanel/Card/NoThanksButton");
    TapOn("GameCanvas/GameOverPanel/Card/NoThanksButton");
    Seconds(6);  // and the countdown does not expire into a third decline
    EXPECT_EQ(Count("主_放弃复活"), 1);
    AnswerAd(false);
    EXPECT_FALSE(ui->gameOverPanel->activeSelf());
    EXPECT_TRUE(GameController::WaitingForTap());
}

TEST_F(ScreensFlowTest, ContinueClosesThePanelOpensTheRevivePathAndStopsTheCountdown) {
    LoadWithScreens(4);
    LoseRun();
    TapOn("GameCanvas/GameOverPanel/Card/ContinueButton");
    EXPECT_FALSE(ui->gameOverPanel->activeSelf());
    EXPECT_EQ(rewardPlaces, (std::vector<std::string>{"游戏界面复活"}));
    Seconds(6);
    EXPECT_EQ(Count("主_放弃复活"), 0);
    ASSERT_TRUE(pendingReward);
    pendingReward(true);
    EXPECT_EQ(GameController::CurrentState(), LevelState::First);
    EXPECT_TRUE(GameController::instance->reviveUsed);
}

TEST_F(ScreensFlowTest, LevelCompleteShowsTheCelebrationThatEndsByItself) {
    LoadWithScreens(2);
    UIController::ShowLevelCompletedPanel();
    EXPECT_TRUE(ui->levelCompletedPanel->activeSelf());
    EXPECT_TRUE(ui->levelCompletedParticle->activeSelf());
    Seconds(2.4);
    EXPECT_TRUE(ui->levelCompletedParticle->activeSelf());
    Seconds(0.4);
    EXPECT_FALSE(ui->levelCompletedParticle->activeSelf());
    // The next level start hides the panel; the effect plays again next time.
    UIController::InitLevel(3);
    EXPECT_FALSE(ui->levelCompletedPanel->activeSelf());
    UIController::ShowLevelCompletedPanel();
    EXPECT_TRUE(ui->levelCompletedParticle->activeSelf());
}

}  // namespace

namespace {
// The game scene builds its screens itself; a builder that adds them again gets the same ones.
TEST_F(ScreensFlowTest, ASecondBuildForTheSameSceneKeepsOneSetOfScreens) {
    KitSettings::CurrentLevel().Set(1);
    UIController* second = nullptr;
    GameScene::Register(content_, [&second](Scene&) { second = BuildGameScreens(); });
    SceneManager::LoadScene(GameScene::kBuildIndex);
    Frames(2);
    ASSERT_NE(UIController::instance, nullptr);
    EXPECT_EQ(second, UIController::instance);
    int canvases = 0;
    GameObject::ForEachActive([&](GameObject* go) {
        canvases += go->name() == "GameCanvas";
        return true;
    });
    EXPECT_EQ(canvases, 1);
}
}  // namespace
