// End-to-end runs of the game binary: headless, autoplay, stepped sandbox ads, virtual clock.
// Each run gets a fresh data folder; the tests read what the run left there: the analytics
// stream (DATA/analytics/events.jsonl) and the stored preferences (DATA/prefs.json).
#include <gtest/gtest.h>

#include <string>

#include "GameRun.h"

namespace {

using e2e::Event;
using e2e::GameRun;
using e2e::RunGame;

const Event kMainWinChance{"广告机会", "全屏机会", "主_游戏结束"};
const Event kSwipeChance{"广告机会", "全屏机会", "次_游戏SwipeToStart"};
const Event kReviveChance{"广告机会", "激励视频机会", "游戏界面复活激励视频"};
const Event kReviveShown{"激励视频界面", "弹出", "游戏界面复活"};

TEST(AppFlows, LevelsWonWithInterstitialsAtTheMainPoint) {
    // The run ends the moment the third level is won, before that level's interstitial point.
    GameRun r = RunGame("won_with_ads", "--levels 3 --start-level 1");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.Count(kMainWinChance), 2);
    EXPECT_EQ(r.Count({"游戏界面", "结束", ""}), 2);
    EXPECT_GE(r.Count({"ADSDK_广告位_FULL", "显示_主_游戏结束", "sandbox/interstitial/1"}) +
                  r.Count({"ADSDK_广告位_FULL", "显示_主_游戏结束", "sandbox/interstitial/2"}),
              1);
    // The first start of play is a secondary point with nothing owed: it never reaches the ad
    // layer (later ones may, to make up a main point the interval rule refused).
    int firstSecondaryAsk = r.IndexOf({"ADSDK_广告位_FULL", "调用显示", "次_游戏SwipeToStart"});
    EXPECT_TRUE(firstSecondaryAsk < 0 || firstSecondaryAsk > r.IndexOf(kMainWinChance));
    EXPECT_EQ(r.Pref("settings_current level"), "4");
    EXPECT_GE(std::stoi(r.Pref("full_ad_impression")), 1);
    // Push messages are off unless asked for: no registration token is reported.
    EXPECT_EQ(r.Count({"FireBase通知", "Token", "注册成功"}), 0);
}

TEST(AppFlows, MissedMainInterstitialIsMadeUpAtTheNextSecondaryPoint) {
    // Offline and without fill nothing at all can be shown: the cross-promotion fallback needs
    // the network too. The frame limit ends a stuck run with status 3 instead of the time-out.
    GameRun r = RunGame(
        "won_without_ads",
        "--levels 2 --start-level 1 --offline --frames 30000 --ads-profile assets/ads/nofill_profile.json");
    // Level 1 won: the main point finds nothing; level 2 starts at the secondary point, which is
    // now owed an advert and asks the ad layer.
    ASSERT_EQ(r.status, 0) << r.output;
    int firstWin = r.IndexOf(kMainWinChance);
    ASSERT_GE(firstWin, 0);
    EXPECT_EQ(r.Count({"ADSDK_广告位_FULL", "调用显示", "次_游戏SwipeToStart"}), 1);
    EXPECT_GT(r.IndexOf({"ADSDK_广告位_FULL", "调用显示", "次_游戏SwipeToStart"}), firstWin);
    EXPECT_EQ(r.Pref("settings_current level"), "3");
    EXPECT_EQ(r.Pref("full_ad_impression"), "");  // nothing was ever shown
}

// The cross-promotion panel stops game time until it is closed; the autoplay finger closes it
// (and taps the picture of every third one) by unscaled time, so the run goes on. A finger that
// waited in game time would leave the run stuck: the frame limit then ends it with status 3.
TEST(AppFlows, CrossPromotionStandsInForTheMissingInterstitialAndIsClosedOrTapped) {
    GameRun r = RunGame("cross_promotion",
                        "--levels 9 --start-level 1 --frames 60000 --ads-profile assets/ads/nofill_profile.json");
    ASSERT_EQ(r.status, 0) << r.output;
    const Event shown{"ADSDK_广告位_显示", "RECOMMEND_FULL_主_游戏结束", "com.velomark.colordrop"};
    const Event clicked{"ADSDK_广告位_点击", "RECOMMEND_FULL", "com.velomark.colordrop"};
    // The panel's interval (recommend_ad_interval) lets three of the nine main points show it.
    ASSERT_EQ(r.Count(shown), 3) << r.output;
    EXPECT_EQ(r.Count(clicked), 1);
    int third = r.IndexOf(shown, r.IndexOf(shown, r.IndexOf(shown) + 1) + 1);
    EXPECT_GT(r.IndexOf(clicked), third);
    // A shown panel is the main point's advert: the next secondary point owes nothing.
    int afterFirst = r.IndexOf({"ADSDK_广告位_FULL", "调用显示", "次_游戏SwipeToStart"}, r.IndexOf(shown));
    EXPECT_TRUE(afterFirst < 0 || afterFirst > r.IndexOf(kMainWinChance, r.IndexOf(shown)));
    EXPECT_EQ(r.OutputCount("autoplay: cross-promotion panel closed"), 2) << r.output;
    EXPECT_EQ(r.OutputCount("autoplay: cross-promotion panel tapped"), 1) << r.output;
    // The store link reached the opener, which an autoplay run does not hand to the system.
    EXPECT_EQ(
        r.OutputCount("autoplay: store page https://play.google.com/store/apps/details?id=com.velomark.colordrop"), 1)
        << r.output;
    EXPECT_EQ(r.Pref("settings_current level"), "10");
}

TEST(AppFlows, ReviveGrantedByRewardedVideo) {
    GameRun r = RunGame("revive_video", "--levels 1 --obstacle-after 3");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.Count({"游戏界面", "点击", "复活"}), 1);
    EXPECT_EQ(r.Count(kReviveShown), 1);
    EXPECT_EQ(r.Count(kReviveChance), 1);
    EXPECT_EQ(r.Count({"激励视频界面", "关闭", "游戏界面复活"}), 1);
    EXPECT_EQ(r.Count({"游戏界面", "结束", ""}), 0);  // no restart (the run ends as the level is won)
    EXPECT_NE(r.output.find("revives_granted=1"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find(" revives=1 "), std::string::npos) << r.output;  // the summary counts it too
    EXPECT_EQ(r.Pref("reward_video_impression"), "1");
}

TEST(AppFlows, ReviveDeclinedGoesThroughTheMainPointAndRestarts) {
    GameRun r = RunGame("revive_declined", "--obstacle-after 3 --revive never --max-seconds 40");
    ASSERT_EQ(r.status, 0) << r.output;
    int decline = r.IndexOf({"复活界面", "点击", "nothanks"});
    ASSERT_GE(decline, 0);
    EXPECT_GT(r.IndexOf({"广告机会", "全屏机会", "主_放弃复活"}), decline);
    EXPECT_GT(r.IndexOf({"游戏界面", "结束", ""}, decline), decline);
    EXPECT_EQ(r.Count(kReviveShown), 0);
}

TEST(AppFlows, NoVideoOfflineOpensTheNoNetworkPanelAndRestarts) {
    GameRun r = RunGame("no_video_offline",
                        "--offline --obstacle-after 3 --max-seconds 30 --ads-profile assets/ads/nofill_profile.json");
    ASSERT_EQ(r.status, 0) << r.output;
    int wait = r.IndexOf({"激励视频界面", "视频没准备好进度加载完成", "游戏界面复活"});
    ASSERT_GE(wait, 0);
    int shown = r.IndexOf({"无网界面", "弹出", "无网络链接弹窗"}, wait);
    ASSERT_GT(shown, wait);
    int closed = r.IndexOf({"无网界面", "关闭", "无网络链接弹窗"}, shown);
    ASSERT_GT(closed, shown);
    EXPECT_GT(r.IndexOf({"游戏界面", "结束", ""}, closed), closed);  // the level restarts
    EXPECT_EQ(r.Count({"激励视频界面", "有网络直送礼物", "游戏界面复活"}), 0);
}

TEST(AppFlows, NoVideoOnlineGrantsTheReviveAfterTheWait) {
    GameRun r = RunGame("no_video_online",
                        "--levels 1 --obstacle-after 3 --ads-profile assets/ads/nofill_profile.json");
    ASSERT_EQ(r.status, 0) << r.output;
    int wait = r.IndexOf({"激励视频界面", "视频没准备好进度加载完成", "游戏界面复活"});
    ASSERT_GE(wait, 0);
    EXPECT_EQ(r.IndexOf({"激励视频界面", "有网络直送礼物", "游戏界面复活"}), wait + 1);
    EXPECT_EQ(r.Count({"无网界面", "弹出", "无网络链接弹窗"}), 0);
    EXPECT_NE(r.output.find("revives_granted=1"), std::string::npos) << r.output;
    EXPECT_EQ(r.Pref("settings_current level"), "2");
}

TEST(AppFlows, BackKeyAndQuitEndTheRunCleanly) {
    GameRun r = RunGame("quit", "--quit-after 20 --start-level 4");
    ASSERT_EQ(r.status, 0) << r.output;
    int enter = r.IndexOf({"退出界面", "进入", ""});
    ASSERT_GE(enter, 0);
    EXPECT_GT(r.IndexOf({"退出界面", "点击", "ok"}), enter);
    EXPECT_NE(r.output.find("(quit)"), std::string::npos) << r.output;
    EXPECT_FALSE(r.Pref("first_enter_date").empty());  // the prefs reached the disk
    EXPECT_FALSE(r.Pref("settings_current level").empty());
}

// Run from a folder without assets: the default profile still comes from the assets folder,
// while a relative --ads-profile is taken from the working folder, as with any other tool.
TEST(AppFlows, DefaultAssetPathsHoldFromAnyWorkingFolderAndRelativeOptionsStayRelative) {
    const std::filesystem::path work = e2e::FreshDataDir("elsewhere") / "work";
    std::filesystem::create_directories(work);
    std::filesystem::copy_file(std::filesystem::path(SINKHOLE_SOURCE_DIR) / "assets/ads/nofill_profile.json",
                               work / "mine.json");
    struct Case {
        const char* args;
        bool warned;
    };
    for (const Case& c : {Case{"", false}, Case{"--ads-profile mine.json", false},
                          Case{"--ads-profile ads/nofill_profile.json", true}}) {
        SCOPED_TRACE(c.args);
        const GameRun r = e2e::RunGameIn(e2e::FreshDataDir("elsewhere_data"), std::string("--frames 120 ") + c.args,
                                         work);
        ASSERT_EQ(r.status, 0) << r.output;
        EXPECT_EQ(r.OutputCount("sandbox profile:"), c.warned ? 1 : 0) << r.output;
        if (c.warned) {
            EXPECT_EQ(r.OutputCount("ads/nofill_profile.json: cannot be read"), 1) << r.output;
        }
    }
}

}  // namespace
