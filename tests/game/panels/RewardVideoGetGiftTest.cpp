/*
 * Follows a revive offer from the continue button to its outcome, with video answers and network
 * state set by the test. A watched video rescues the run and a cancelled one restarts the level.
 * With no video the panel looks again a few times, then gives the gift when online or opens the
 * no-network panel when offline. Outcomes are read from the GameController's state and from the
 * analytics log. WireGameAdsForTest has to come before Continue, as it connects the game's revive
 * offer to the panel.
 */
#include <string>
#include <vector>

#include "game/panels/PageNoNetWork.h"
#include "game/panels/RewardVideoGetGift.h"
#include "tests/game/panels/PanelsFixture.h"

namespace {

class RewardVideoGetGiftTest : public PanelsFixture {
protected:
    // What the game does when the player presses continue on the game-over screen.
    void Continue() {
        // Puts the run in the state of a loss after the first stage, which is why a rescue is
        // expected to go on in LevelState::Second.
        game->levelState = LevelState::GameNotActive;
        game->firstStageCompleted = true;
        game->OnReviveUsed();
    }
    bool PanelOpen() const { return panels.rewardVideo->gameObject()->activeSelf(); }
    bool Loading() const { return panels.rewardVideo->LoadingGo->activeSelf(); }
    bool NoNetWorkOpen() const { return panels.noNetWork->gameObject()->activeSelf(); }
    // Restarts are counted through the event logged for them. SetUp clears the log once the first
    // attempt has begun, so the count starts at 0.
    int Reloads() const {
        auto all = Events();
        return static_cast<int>(std::count(all.begin(), all.end(), Ev("游戏界面", "结束", "")));
    }
};

TEST_F(RewardVideoGetGiftTest, WatchedVideoRescuesOnceAndCloses) {
    WireGameAdsForTest();
    Continue();
    ASSERT_TRUE(PanelOpen());
    ASSERT_EQ(ads.videoRequests, std::vector<std::string>{"游戏界面复活激励视频"});
    ScriptedAds::Answer(ads.pendingVideo, RewardResultType::GetReward);
    EXPECT_TRUE(game->reviveUsed);
    EXPECT_EQ(game->levelState, LevelState::Second);
    EXPECT_FALSE(PanelOpen());
    EXPECT_EQ(Reloads(), 0);
    // The whole log is compared, so an extra event or a changed order fails as well as a missing
    // one.
    std::vector<GameEvent> expected = {
        Ev("游戏界面", "点击", "复活"),
        Ev("激励视频界面", "弹出", "游戏界面复活"),
        Ev("广告机会", "激励视频机会", "游戏界面复活激励视频"),
        Ev("激励视频界面", "关闭", "游戏界面复活"),
    };
    EXPECT_EQ(Events(), expected);
}

TEST_F(RewardVideoGetGiftTest, CancelledVideoRestartsTheLevelAndLogsTheCancelAfterClosing) {
    WireGameAdsForTest();
    Continue();
    ScriptedAds::Answer(ads.pendingVideo, RewardResultType::CancelReward);
    EXPECT_FALSE(game->reviveUsed);
    // Continue() had marked the first stage as completed, yet a cancel goes back to the first
    // stage and waits for a tap.
    EXPECT_EQ(game->levelState, LevelState::First);
    EXPECT_TRUE(game->waitingForTap);
    EXPECT_FALSE(PanelOpen());
    EXPECT_EQ(Reloads(), 1);
    int closed = IndexOf(Ev("激励视频界面", "关闭", "游戏界面复活"));
    int cancel = IndexOf(Ev("复活界面", "中途关闭", "游戏结束"));
    // IndexOf gives -1 for a missing event. Without this check a cancel at 0 or later would pass
    // the order test although the close was never logged.
    ASSERT_GE(closed, 0);
    EXPECT_GT(cancel, closed);
}

// The wait looks for a video at 0 s, 0.1 s and 1.2 s and settles at 3.3 s (game time), with the
// waiting indicator up in between.
TEST_F(RewardVideoGetGiftTest, NoVideoOnlineWaitsThenGivesTheGift) {
    WireGameAdsForTest();
    // Answers just the first request, the one Continue() causes; a later request would stay
    // pending.
    ads.autoVideo = RewardResultType::NotAvailable;
    // SetUp has already run frames, so the look times are measured from here and not from zero.
    float t0 = Time::time();
    Continue();
    EXPECT_TRUE(Loading());
    // Stops just short of the 3.3 s end. The next 0.2 s reaches 3.4 s, which leaves room for waits
    // that each end up to a frame late.
    Seconds(3.2);
    EXPECT_FALSE(game->reviveUsed);
    EXPECT_TRUE(Loading());
    Seconds(0.2);
    EXPECT_TRUE(game->reviveUsed);
    EXPECT_FALSE(PanelOpen());
    EXPECT_FALSE(NoNetWorkOpen());
    ASSERT_EQ(ads.loadedChecksAt.size(), 4u);
    const float expectedAt[] = {0.0f, 0.1f, 1.2f, 3.3f};
    // The lateness adds up from wait to wait, so the tolerance grows: half a frame for the first
    // look, 3.5 frames or about 0.058 s for the last.
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(ads.loadedChecksAt[i] - t0, expectedAt[i], (i + 0.5) * kDt) << i;  // each wait ends on a frame
    EXPECT_TRUE(Logged(Ev("激励视频界面", "视频没准备好进度加载完成", "游戏界面复活")));
    EXPECT_TRUE(Logged(Ev("激励视频界面", "有网络直送礼物", "游戏界面复活")));
    // None of the four looks found a video, so the ad layer was not asked a second time.
    EXPECT_EQ(ads.videoRequests.size(), 1u);
}

TEST_F(RewardVideoGetGiftTest, NoVideoOfflineOpensTheNoNetworkPanelWhoseCloseRestarts) {
    WireGameAdsForTest();
    ads.autoVideo = RewardResultType::NotAvailable;
    android->networkAvailable = false;
    Continue();
    Seconds(3.5);
    EXPECT_FALSE(game->reviveUsed);
    EXPECT_FALSE(PanelOpen());
    ASSERT_TRUE(NoNetWorkOpen());
    EXPECT_TRUE(Logged(Ev("无网界面", "弹出", "无网络链接弹窗")));
    // The restart hangs on closing the no-network panel, not on opening it, so the player sees the
    // message before the level begins again.
    EXPECT_EQ(Reloads(), 0);
    panels.noNetWork->close();
    EXPECT_FALSE(NoNetWorkOpen());
    EXPECT_EQ(Reloads(), 1);
    EXPECT_TRUE(Logged(Ev("无网界面", "关闭", "无网络链接弹窗")));
    EXPECT_TRUE(game->waitingForTap);
}

TEST_F(RewardVideoGetGiftTest, VideoFoundWhileWaitingIsShownUnderTheSamePlacement) {
    WireGameAdsForTest();
    ads.autoVideo = RewardResultType::NotAvailable;
    Continue();
    Seconds(0.5);
    ads.videoLoaded = true;  // seen at the 1.2 s look
    // Brings the wait to 1.3 s, just past the 1.2 s look. The looks at 0 and 0.1 s came before the
    // video was loaded and found nothing.
    Seconds(0.8);
    EXPECT_FALSE(Loading());
    ASSERT_EQ(ads.videoRequests.size(), 2u);
    EXPECT_EQ(ads.videoRequests[1], "游戏界面复活激励视频");
    EXPECT_TRUE(Logged(Ev("激励视频界面", "视频准备好加载视频", "游戏界面复活")));
    ScriptedAds::Answer(ads.pendingVideo, RewardResultType::GetReward);
    EXPECT_TRUE(game->reviveUsed);
    EXPECT_FALSE(PanelOpen());
}

// The second video's other answers must still lead somewhere: a cancel restarts the level as
// the first answer's cancel does; a video that is gone again is settled like the end of the wait.
TEST_F(RewardVideoGetGiftTest, SecondVideoCancelOrMissingNeverLeavesTheRunWithoutAScreen) {
    // Exactly one of the three outcomes is true in each row: the run is rescued, restarted or left
    // to the no-network panel.
    struct Case {
        RewardResultType answer;
        bool online;
        bool rescued, reloaded, noNetWork;
    };
    const Case cases[] = {
        {RewardResultType::CancelReward, true, false, true, false},
        {RewardResultType::NotAvailable, true, true, false, false},
        {RewardResultType::NotAvailable, false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.answer) * 10 + c.online);
        TearDown();
        SetUp();
        WireGameAdsForTest();
        android->networkAvailable = c.online;
        // The first request fails although videoLoaded is true, which forces the second request.
        // The automatic answer is used up by then, so that one waits for Answer.
        ads.autoVideo = RewardResultType::NotAvailable;
        ads.videoLoaded = true;
        Continue();  // the first look finds the video and leaves the wait at once
        ASSERT_EQ(ads.videoRequests.size(), 2u);
        ScriptedAds::Answer(ads.pendingVideo, c.answer);
        EXPECT_EQ(game->reviveUsed, c.rescued);
        EXPECT_EQ(Reloads(), c.reloaded ? 1 : 0);
        EXPECT_EQ(NoNetWorkOpen(), c.noNetWork);
        EXPECT_FALSE(PanelOpen());
    }
}

TEST_F(RewardVideoGetGiftTest, ClosingThePanelEndsTheWait) {
    WireGameAdsForTest();
    ads.autoVideo = RewardResultType::NotAvailable;
    Continue();
    Seconds(0.5);
    panels.rewardVideo->close();
    EXPECT_FALSE(Loading());
    // Passes the looks due at 1.2 s and 3.3 s. The count below stays at the two made before the
    // close, at 0 and 0.1 s.
    Seconds(4);
    EXPECT_FALSE(game->reviveUsed);
    EXPECT_FALSE(NoNetWorkOpen());
    EXPECT_EQ(ads.loadedChecksAt.size(), 2u);
}

TEST_F(RewardVideoGetGiftTest, FailedRescueWithoutVideoGivesTheGiftAtOnceWhenOnline) {
    ads.autoVideo = RewardResultType::NotAvailable;
    panels.rewardVideo->gameObject()->SetActive(true);
    // The panel is opened directly with VideoGift::FailedRescue, a case that skips the wait: the
    // gift comes within this call, with no frame run and no look for a loaded video.
    panels.rewardVideo->ShowRewardVideoGetGift("失败复活", VideoGift::FailedRescue);
    EXPECT_TRUE(game->reviveUsed);
    EXPECT_TRUE(ads.loadedChecksAt.empty());
    EXPECT_TRUE(Logged(Ev("激励视频界面", "复活双倍有网络直送礼物", "失败复活")));
    EXPECT_FALSE(PanelOpen());
}

TEST_F(RewardVideoGetGiftTest, AnswerOutsideTheThreeCodesIsRejected) {
    panels.rewardVideo->gameObject()->SetActive(true);
    panels.rewardVideo->ShowRewardVideoGetGift("x", VideoGift::Coin);
    // The exception passes out through Answer, which has already emptied the pending slot before
    // it calls the panel.
    EXPECT_THROW(ScriptedAds::Answer(ads.pendingVideo, static_cast<RewardResultType>(7)), std::out_of_range);
}

}  // namespace
