/*
 * Plays whole levels through the GameController's static calls and checks the state that results.
 * LoadGame starts a stored level, then the tests report taps, items and obstacles directly and let
 * Seconds or Frames run the delayed steps. The usual path is waiting for tap, first stage,
 * transfer, second stage, then a pause and the next level; an obstacle leads to game over, revive
 * or restart instead. Many tests set the item counters by hand to stand just before the event of
 * interest, and replace Hooks() entries to answer adverts and panels at once.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/mesh/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/NullRenderer.h"
#include "engine/render/ParticleBurst.h"
#include "engine/render/RenderSystem.h"
#include "game/camera/CameraController.h"
#include "game/camera/CameraShake.h"
#include "game/flow/LevelController.h"
#include "game/hole/HoleBehabiour.h"
#include "game/hole/LevelItemBehaviour.h"
#include "game/input/TouchController.h"
#include "game/ui/ScreenFlash.h"
#include "tests/support/game/GameWorldFixture.h"

namespace {

using GameControllerTest = GameWorldFixture;

// Below 48 the next level is one higher; from 48 on it is 5, so 47 gives 48 while 48 and 60 both
// give 5. Finishing levels therefore does not lead back to levels 1 to 4.
TEST(GameControllerNumbering, NextLevelWrapsFrom48To5) {
    struct Case {
        int level, next;
    };
    // The largest stored number wraps too, instead of overflowing into negative levels.
    for (Case c :
         {Case{1, 2}, Case{4, 5}, Case{47, 48}, Case{48, 5}, Case{60, 5}, Case{std::numeric_limits<int>::max(), 5}}) {
        EXPECT_EQ(GameController::NextLevelNumber(c.level), c.next) << c.level;
    }
}

TEST_F(GameControllerTest, FirstFrameStartsTheStoredLevelWaitingForTap) {
    LoadGame(7);
    GameController* g = GameController::instance;
    EXPECT_EQ(g->currentLevel, 7);
    // The state is already First before the tap, so the state alone does not tell whether play has
    // begun; the waiting flag and the touch switch do.
    EXPECT_TRUE(GameController::WaitingForTap());
    EXPECT_EQ(GameController::CurrentState(), LevelState::First);
    EXPECT_GT(g->firstStageItemsAmount, 0);
    EXPECT_GT(g->secondStageItemsAmount, 0);
    EXPECT_FALSE(TouchController::instance->isTouchActive);
    GameController::OnTapPerformed();
    EXPECT_FALSE(GameController::WaitingForTap());
    EXPECT_TRUE(TouchController::instance->isTouchActive);
    EXPECT_EQ(GameController::CurrentState(), LevelState::First);
}

TEST_F(GameControllerTest, CompletingLevel48StoresLevel5AndStartsItAfterTheInterstitial) {
    LoadGame(48);
    std::vector<std::string> adPoints;
    // Answers at once with false: the next level has to start whatever the advert's result.
    Hooks().showFullAd = [&](const std::string& point, GameHooks::Done done) {
        adPoints.push_back(point);
        done(false);
    };
    GameController* g = GameController::instance;
    g->levelState = LevelState::Second;
    // One item short of the total, so the single absorbed item below wins the level.
    g->currentItemsAbsorbed = g->secondStageItemsAmount - 1;
    GameController::OnItemAbsorbed();
    EXPECT_EQ(GameController::CurrentState(), LevelState::GameNotActive);
    // The new number is stored at the win, before the pause and the advert, so progress does not
    // depend on reaching the next level start.
    EXPECT_EQ(KitSettings::CurrentLevel().Get(), 5);
    EXPECT_EQ(Prefs::GetString("settings_current level"), "5");
    EXPECT_EQ(SoundsOf(content_->audio.sounds.gameWinAudioClip), 1);
    // 1.9 s is still too early and 2.1 s is enough, which brackets the pause between them.
    Seconds(1.9);
    EXPECT_TRUE(adPoints.empty());
    Seconds(0.2);
    ASSERT_EQ(adPoints, std::vector<std::string>{"主_游戏结束"});
    EXPECT_EQ(g->currentLevel, 5);
    EXPECT_TRUE(g->waitingForTap);
}

TEST_F(GameControllerTest, LevelNavigation) {
    LoadGame(1);
    // Going back from level 1 wraps to the end of the database rather than to 0.
    GameController::LoadPrevLevel();
    EXPECT_EQ(KitSettings::CurrentLevel().Get(), 48);  // the database's last level
    EXPECT_EQ(GameController::instance->currentLevel, 48);
    GameController::LoadPrevLevel();
    EXPECT_EQ(GameController::instance->currentLevel, 47);
    // 47 steps to 48 and then 49. Stepping by hand does not follow NextLevelNumber, which would
    // turn 48 into 5.
    GameController::LoadNextLevel();
    GameController::LoadNextLevel();
    EXPECT_EQ(GameController::instance->currentLevel, 49);  // no wrap: a random level plays
    EXPECT_GT(GameController::instance->firstStageItemsAmount, 0);
    GameController::LoadFirstLevel();
    EXPECT_EQ(GameController::instance->currentLevel, 1);
}

TEST_F(GameControllerTest, SoundCooldownLimitsSoundsButEveryItemCounts) {
    LoadGame(3);
    GameController* g = GameController::instance;
    // Raised so that three items cannot complete the stage, which would set the counter back to 0.
    g->firstStageItemsAmount = 10;
    const std::string clip = content_->audio.sounds.itemAbsorbedAudioClip;
    // With a cooldown of 0 the second item would sound too, and the test would say nothing about
    // the limit.
    ASSERT_GT(g->soundCooldown, 0.0f);
    GameController::OnItemAbsorbed();
    // No time passes between the two calls, so this one falls within the cooldown.
    GameController::OnItemAbsorbed();
    EXPECT_EQ(SoundsOf(clip), 1);
    EXPECT_EQ(g->currentItemsAbsorbed, 2);
    Seconds(g->soundCooldown + 0.05);
    GameController::OnItemAbsorbed();
    EXPECT_EQ(SoundsOf(clip), 2);
    EXPECT_EQ(g->currentItemsAbsorbed, 3);
}

// Vibrations: a short one per absorbed item at most once per cooldown; the long one on an
// obstacle with no cooldown; none at all with the "vibration" setting off or a duration of 0.
TEST_F(GameControllerTest, VibrationRules) {
    struct Case {
        const char* name;
        bool setting;
        int shortMs, longMs;
        std::vector<int> expected;  // requests in order, milliseconds
    };
    const int shortMs = content_->audio.vibrations.shortVibration;
    const int longMs = content_->audio.vibrations.longVibration;
    ASSERT_GT(shortMs, 0);
    ASSERT_GT(longMs, 0);
    const Case cases[] = {
        // two items at once, one after the cooldown, then an obstacle right away
        {"shipped settings", true, shortMs, longMs, {shortMs, shortMs, longMs}},
        {"setting off", false, shortMs, longMs, {}},
        {"no short vibration", true, 0, longMs, {longMs}},
        {"no long vibration", true, shortMs, 0, {shortMs, shortMs}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KitSettings::VibrationEnabled().Set(c.setting);
        LoadGame(3);
        GameController* g = GameController::instance;
        g->firstStageItemsAmount = 10;
        // Set after LoadGame, on the controller fetched for this round; the level total is raised
        // so that the three items do not end the stage.
        g->vibrationSettings.shortVibration = c.shortMs;
        g->vibrationSettings.longVibration = c.longMs;
        ASSERT_GT(g->vibrationSettings.vibrationCooldown, 0.0f);
        GameController::OnTapPerformed();
        // Drops whatever loading and the tap may have requested, leaving only the calls below to
        // compare.
        Kit::Vibration().Clear();
        GameController::OnItemAbsorbed();
        GameController::OnItemAbsorbed();  // within the cooldown
        Seconds(g->vibrationSettings.vibrationCooldown + 0.05);
        GameController::OnItemAbsorbed();
        // With the shipped settings the first and third items and this obstacle vibrate, while the
        // second item is swallowed.
        GameController::OnObstacleAbsorbed();  // within the cooldown of the last short one
        EXPECT_EQ(Kit::Vibration().requests(), c.expected);
    }
    // Leaves the setting on, independent of which case ran last.
    KitSettings::VibrationEnabled().Set(true);
}

TEST_F(GameControllerTest, ItemsDuringTheStageChangeSoundButNeverCount) {
    LoadGame(3);
    GameController* g = GameController::instance;
    GameController::SkipFirstStage();
    ASSERT_EQ(GameController::CurrentState(), LevelState::Changing);
    // The count is taken after the state has changed, so it shows only what the falling item adds.
    int before = g->currentItemsAbsorbed;
    GameController::OnItemAbsorbed();
    EXPECT_EQ(g->currentItemsAbsorbed, before);
    EXPECT_EQ(SoundsOf(content_->audio.sounds.itemAbsorbedAudioClip), 1);
    EXPECT_EQ(GameController::CurrentState(), LevelState::Changing);
}

TEST_F(GameControllerTest, StageOneTotalZeroCompletesWithTheFirstCountedItem) {
    LoadGame(3);
    GameController* g = GameController::instance;
    // The first item brings the count to 1, already past the total of 0. Completion thus needs a
    // test for reaching or passing the total; a test for equality would leave the stage
    // unfinished.
    g->firstStageItemsAmount = 0;
    GameController::OnTapPerformed();
    GameController::OnItemAbsorbed();
    EXPECT_EQ(GameController::CurrentState(), LevelState::Changing);
    EXPECT_TRUE(g->firstStageCompleted);
    // The count starts again at 0 for the second stage, so the item that ended the first is not
    // carried over.
    EXPECT_EQ(g->currentItemsAbsorbed, 0);
}

TEST_F(GameControllerTest, ObstacleLeadsToGameOverThenAfterReviveASecondObstacleRestarts) {
    LoadGame(2);
    int panels = 0;
    // Only counts the calls, so the game stays at game over until the test itself presses
    // continue.
    Hooks().showGameOverPanel = [&](int level) {
        ++panels;
        EXPECT_EQ(level, 2);
    };
    Hooks().showRewardVideoGetGift = [](const std::string& place, GameHooks::Done done) {
        EXPECT_EQ(place, "游戏界面复活");
        done(true);
    };
    GameController* g = GameController::instance;
    GameController::OnTapPerformed();
    // A count other than 0, so that a revive which wrongly reset progress would be noticed.
    g->currentItemsAbsorbed = 1;
    GameController::OnObstacleAbsorbed();
    EXPECT_EQ(GameController::CurrentState(), LevelState::GameNotActive);
    EXPECT_FALSE(TouchController::instance->isTouchActive);
    EXPECT_TRUE(CameraController::instance->cameraShake->isActive);
    // Were this call to start a second game over, the panel count checked below would be 2.
    GameController::OnObstacleAbsorbed();  // ignored once the run has ended
    // Still too early at 0.9 s, shown by 1.1 s: the shake and flash get about a second before the
    // panel.
    Seconds(0.9);
    EXPECT_EQ(panels, 0);
    Seconds(0.2);
    ASSERT_EQ(panels, 1);

    g->OnReviveUsed();  // continue pressed; the advert grants the revive
    EXPECT_TRUE(g->reviveUsed);
    EXPECT_EQ(GameController::CurrentState(), LevelState::First);
    EXPECT_TRUE(TouchController::instance->isTouchActive);
    EXPECT_EQ(g->currentItemsAbsorbed, 1);  // nothing reset by the revive

    // reviveUsed is still set from the first obstacle, so this one goes straight to a restart,
    // which clears the flag for the new attempt.
    GameController::OnObstacleAbsorbed();
    Seconds(1.1);
    EXPECT_EQ(panels, 1);  // no second panel: the level restarted
    EXPECT_TRUE(g->waitingForTap);
    EXPECT_FALSE(g->reviveUsed);
    EXPECT_EQ(g->currentItemsAbsorbed, 0);
}

// Items go on falling after the obstacle and are counted while the run is over. When the last
// item of the stage is among them, the granted revive must still finish the stage, or the run
// waits for an item that no longer exists.
TEST_F(GameControllerTest, ReviveAfterTheLastItemFellDuringGameOverFinishesTheStage) {
    struct Case {
        const char* name;
        bool secondStage;
    };
    for (Case c : {Case{"stage 1", false}, Case{"stage 2", true}}) {
        SCOPED_TRACE(c.name);
        LoadGame(13);
        std::vector<std::string> adPoints;
        // Presses continue as soon as the panel is asked for, and the reward hook grants at once,
        // so game over and revive both fit in the single wait below.
        Hooks().showGameOverPanel = [](int) { GameController::instance->OnReviveUsed(); };
        Hooks().showRewardVideoGetGift = [](const std::string&, GameHooks::Done done) { done(true); };
        Hooks().showFullAd = [&](const std::string& point, GameHooks::Done done) {
            adPoints.push_back(point);
            done(false);
        };
        GameController* g = GameController::instance;
        GameController::OnTapPerformed();
        if (c.secondStage) {
            GameController::SkipFirstStage();
            // Long enough for the whole transfer to the second stage.
            Seconds(6.0);
            ASSERT_EQ(GameController::CurrentState(), LevelState::Second);
        }
        const int total = c.secondStage ? g->secondStageItemsAmount : g->firstStageItemsAmount;
        // The order matters: the obstacle ends the run first, then the last item lifts the count
        // to the total while nothing may complete. The revive has to notice the full count itself.
        g->currentItemsAbsorbed = total - 1;
        GameController::OnObstacleAbsorbed();
        GameController::OnItemAbsorbed();  // the stage's last item, still falling
        ASSERT_EQ(GameController::CurrentState(), LevelState::GameNotActive);
        Seconds(1.1);  // game over, continue, revive granted
        ASSERT_TRUE(g->reviveUsed);
        // In the first stage the revive starts the transfer. In the second it wins the level, so
        // the state stays GameNotActive, 14 is stored, and the usual pause, advert and level start
        // follow.
        if (!c.secondStage) {
            EXPECT_EQ(GameController::CurrentState(), LevelState::Changing);
            EXPECT_EQ(g->currentItemsAbsorbed, 0);
            Seconds(6.0);
            EXPECT_EQ(GameController::CurrentState(), LevelState::Second);
            EXPECT_TRUE(TouchController::instance->isTouchActive);
        } else {
            EXPECT_EQ(GameController::CurrentState(), LevelState::GameNotActive);
            EXPECT_EQ(KitSettings::CurrentLevel().Get(), 14);
            Seconds(2.1);
            ASSERT_FALSE(adPoints.empty());
            EXPECT_EQ(adPoints.back(), "主_游戏结束");
            EXPECT_EQ(g->currentLevel, 14);
            EXPECT_TRUE(g->waitingForTap);
        }
    }
}

// A revive with items still to go leaves the stage in play.
TEST_F(GameControllerTest, ReviveWithItemsLeftKeepsTheStageInPlay) {
    LoadGame(13);
    Hooks().showGameOverPanel = [](int) { GameController::instance->OnReviveUsed(); };
    Hooks().showRewardVideoGetGift = [](const std::string&, GameHooks::Done done) { done(true); };
    GameController* g = GameController::instance;
    GameController::OnTapPerformed();
    // Two short: the item that falls during game over makes it one short, so the revive returns to
    // play, and the next item completes the stage in the normal way.
    g->currentItemsAbsorbed = g->firstStageItemsAmount - 2;
    GameController::OnObstacleAbsorbed();
    GameController::OnItemAbsorbed();
    Seconds(1.1);
    EXPECT_EQ(GameController::CurrentState(), LevelState::First);
    EXPECT_EQ(g->currentItemsAbsorbed, g->firstStageItemsAmount - 1);
    GameController::OnItemAbsorbed();
    EXPECT_EQ(GameController::CurrentState(), LevelState::Changing);
}

TEST_F(GameControllerTest, WithoutAdvertsADeclinedGameOverReloadsTheSameLevel) {
    LoadGame(4);
    std::vector<std::string> events;
    // Joins the three parts with slashes, so an empty last part leaves a trailing slash, as in the
    // second event searched for below.
    Hooks().logEventForApp = [&](const std::string& a, const std::string& b, const std::string& c) {
        events.push_back(a + "/" + b + "/" + c);
    };
    GameController::OnTapPerformed();
    GameController::OnObstacleAbsorbed();
    // The game-over screen counts the revive offer down, then declines by itself.
    Seconds(1.1 + GameController::ReviveCountDownTime() + 0.3);
    EXPECT_TRUE(GameController::WaitingForTap());
    EXPECT_EQ(GameController::instance->currentLevel, 4);
    auto nothanks = std::find(events.begin(), events.end(), "复活界面/点击/nothanks");
    ASSERT_NE(nothanks, events.end());
    // The search begins at the decline, so it also proves the order: the end of the run is logged
    // after it.
    EXPECT_NE(std::find(nothanks, events.end(), "游戏界面/结束/"), events.end());
}

TEST_F(GameControllerTest, BackKeyOpensTheQuitPanelEvenDuringTheTransfer) {
    LoadGame(1);
    GameObject* quit = GameObject::Create("QuitPanel");
    quit->SetActive(false);
    GameController::instance->QuitPanelGo = quit;
    GameController::OnTapPerformed();
    GameController::SkipFirstStage();
    // A few frames only, so the transfer is under way but far from done when the key arrives.
    Frames(3);
    ASSERT_EQ(GameController::CurrentState(), LevelState::Changing);
    Input::InjectKey(KeyCode::Escape, true);
    Frames(1);
    EXPECT_TRUE(quit->activeSelf());
    // Opening the panel leaves the level state alone.
    EXPECT_EQ(GameController::CurrentState(), LevelState::Changing);
}

TEST_F(GameControllerTest, TransferCarriesTheHoleToTheSecondStageAndTheCameraFollows) {
    LoadGame(1);
    GameController::OnTapPerformed();
    Transform* hole = HoleBehabiour::Transform();
    // Off the centre line on purpose: the transfer has to bring x from 4.5 to 2.75 as well as move
    // the hole forward.
    hole->SetPosition({4.5f, 0.0f, 8.0f});
    GameController::SkipFirstStage();
    Frames(2);
    EXPECT_FALSE(TouchController::instance->isTouchActive);
    Seconds(6.0);
    ASSERT_EQ(GameController::CurrentState(), LevelState::Second);
    EXPECT_FLOAT_EQ(hole->position().x, 2.75f);
    // The start position z of 0.6 plus the stage offset of 15.5 gives 16.1.
    EXPECT_NEAR(hole->position().z, 16.1f, 0.01f);
    EXPECT_TRUE(TouchController::instance->isTouchActive);
    EXPECT_FLOAT_EQ(TouchController::instance->stageOffsetZ, 15.5f);
    Transform* rig = CameraController::instance->transform();
    EXPECT_EQ(rig->position(), CameraController::instance->stageTwoPosition);
    // Scale zero means the gates are open, scale one that they are closed.
    EXPECT_EQ(LevelController::instance->gatesTransform->localScale(), Vector3::zero());
    // The next attempt puts the camera back over stage 1 and closes the gates.
    GameController::instance->StartGame();
    EXPECT_EQ(rig->position(), CameraController::instance->stageOnePosition);
    EXPECT_EQ(LevelController::instance->gatesTransform->localScale(), Vector3::one());
}

TEST_F(GameControllerTest, RestartDuringTheTransferStopsIt) {
    LoadGame(1);
    GameController::OnTapPerformed();
    GameController::SkipFirstStage();
    Frames(30);
    ASSERT_EQ(GameController::CurrentState(), LevelState::Changing);
    GameController::LoadNextLevel();
    // An uninterrupted transfer would be over by now, with the hole at z 16.1 and the state
    // Second. Finding the hole at its start shows that the restart cancelled the transfer.
    Seconds(6.0);
    EXPECT_EQ(GameController::CurrentState(), LevelState::First);
    EXPECT_EQ(HoleBehabiour::Transform()->position(), (Vector3{2.75f, 0.0f, 0.6f}));
}

TEST_F(GameControllerTest, AFallenItemBurstsInItsColourAtTheRimAndAnObstacleFlashesRed) {
    NullRenderer renderer;
    Engine::AddSystem(std::make_unique<RenderSystem>(renderer), RenderSystem::kOrder);
    LoadGame(1);
    GameController::OnTapPerformed();
    LevelItemBehaviour* item = nullptr;
    // Inactive items and obstacles are passed over; of the rest, the last one found is used.
    for (LevelItemBehaviour* i : FindObjectsOfType<LevelItemBehaviour>())
        if (i->gameObject()->activeInHierarchy() && i->Type() == ItemType::Normal) item = i;
    ASSERT_NE(item, nullptr);
    auto* burst = FindObjectsOfType<ParticleBurst>().at(0);
    EXPECT_FALSE(burst->enabled());
    // Read before the item falls, as the reference for the shard colour.
    const Color itemColor = item->meshRenderer->sharedMaterial()->color();
    item->transform()->SetPosition({2.75f, -1.5f, 0.6f});  // fallen through the opening
    Frames(1);
    ASSERT_GT(burst->aliveCount(), 0);
    // Out of the rim around the hole, in the item's colour (lifted toward white).
    const Vector3 hole = HoleBehabiour::Transform()->position();
    const Mesh& mesh = *burst->mesh();
    // The mean of the first four vertices is the centre of one shard. Its distance from the hole
    // is then measured in the ground plane, with height left out.
    const Vector3 first = (mesh.vertices[0] + mesh.vertices[1] + mesh.vertices[2] + mesh.vertices[3]) * 0.25f;
    EXPECT_NEAR((Vector3{first.x, 0, first.z} - Vector3{hole.x, 0, hole.z}).magnitude(), 0.5f, 0.1f);
    // Each channel moved the same share t of its way to white, 0.15 <= t <= 0.5.
    const Color shard = mesh.colors[0];
    const float item3[3] = {itemColor.r, itemColor.g, itemColor.b}, shard3[3] = {shard.r, shard.g, shard.b};
    // Picks the channel furthest below 1, which gives the largest divisor for t; a channel already
    // at 1 would divide by zero.
    int roomiest = 0;
    for (int c = 1; c < 3; ++c)
        if (item3[c] < item3[roomiest]) roomiest = c;
    // Solves shard = item + t * (1 - item) for t: a channel raised from 0.2 to 0.4 gives 0.2 / 0.8
    // = 0.25. The other channels must then fit the same t.
    const float t = (shard3[roomiest] - item3[roomiest]) / (1 - item3[roomiest]);
    // The bounds are widened by 0.001 for float rounding.
    EXPECT_GE(t, 0.149f);
    EXPECT_LE(t, 0.501f);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(shard3[c], item3[c] + t * (1 - item3[c]), 0.01f) << c;
    // An ordinary item must not flash the screen; only the obstacle below does.
    EXPECT_EQ(ScreenFlash::instance->alpha(), 0.0f);

    GameController::OnObstacleAbsorbed();
    EXPECT_GT(ScreenFlash::instance->alpha(), 0.3f);
    EXPECT_TRUE(CameraController::instance->cameraShake->isActive);
    Seconds(0.6);
    EXPECT_EQ(ScreenFlash::instance->alpha(), 0.0f);  // gone before the game-over panel
}

}  // namespace
