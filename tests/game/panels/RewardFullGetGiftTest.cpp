/*
 * Runs the rewarded interstitial panel from opening to closing on the fixture's scripted ad layer
 * and simulated frames. Opening starts a five-second countdown, its end sends one ad request, and
 * the answer to that request closes the panel. Skipping closes it too, but goes through the
 * ordinary full-screen ad points instead. Tests that loop over cases rebuild the whole fixture for
 * each one, so clock, log and recorded requests start afresh.
 */
#include <string>
#include <vector>

#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/panels/MainAdsController.h"
#include "game/panels/RewardFullGetGift.h"
#include "game/panels/TempTimeTime.h"
#include "tests/game/panels/PanelsFixture.h"

namespace {

class RewardFullGetGiftTest : public PanelsFixture {
protected:
    // Reads the panel from panels on each call, because SetUp builds new panels and a pointer kept
    // from before a rebuild is stale.
    RewardFullGetGift* Open(GiftType type, const std::string& offer) {
        RewardFullGetGift* p = panels.rewardFull;
        p->gameObject()->SetActive(true);
        p->ShowRewardFullGetGift(type, offer);
        return p;
    }
    std::string Label() const { return panels.rewardFull->tempTimeTime->progressTx->text; }
};

// The label reads 5, 4, 3, 2, 1 and "0" in the frame the five seconds pass, which is also the
// frame the rewarded interstitial is asked for. Frame times of 1/60 s and of exactly 0.25 s
// (where the count lands on 5.0 itself) both finish.
TEST_F(RewardFullGetGiftTest, CountdownLabelsAndRequestInTheFinishingFrame) {
    for (double dt : {1.0 / 60.0, 0.25}) {
        SCOPED_TRACE(dt);
        // gtest calls SetUp once per test, not per loop pass, so the loop resets by hand. The
        // final TearDown still comes from gtest.
        TearDown();
        SetUp();
        Engine::Tick(dt);
        Open(GiftType::Coin, "每日礼物");
        std::vector<std::string> labels{Label()};
        int requestFrame = -1, zeroFrame = -1;
        // Gives up after about six seconds of game time, 24 frames at 0.25 s, so a countdown that
        // never ends fails the checks below and does not hang the test.
        for (int frame = 0; frame < static_cast<int>(6.0 / dt) && requestFrame < 0; ++frame) {
            Engine::Tick(dt);
            // Only changes are recorded, so a skipped number or a label that jumps back shows up
            // in the list.
            if (labels.back() != Label()) labels.push_back(Label());
            if (Label() == "0" && zeroFrame < 0) zeroFrame = frame;
            if (!ads.rewardFullRequests.empty() && requestFrame < 0) requestFrame = frame;
        }
        EXPECT_EQ(labels, (std::vector<std::string>{"5", "4", "3", "2", "1", "0"}));
        ASSERT_EQ(ads.rewardFullRequests, std::vector<std::string>{"每日礼物激励全屏"});
        // Both values start at -1 and would also be equal if neither event happened; the two
        // checks above rule that out.
        EXPECT_EQ(requestFrame, zeroFrame);
        // Allows about one frame either way: 5.017 s plus or minus 0.017 at 1/60 s frames, 5.25 s
        // plus or minus 0.2525 at 0.25 s frames.
        EXPECT_NEAR(Time::time(), 5.0 + dt, 1.01 * dt);
        EXPECT_TRUE(Logged(Ev("广告机会", "激励全屏机会", "每日礼物激励全屏")));
    }
}

TEST_F(RewardFullGetGiftTest, AnswersCloseThePanelAndOnlyOfflineMissingOpensNoNetwork) {
    struct Case {
        RewardResultType answer;
        bool online;
        bool noNetWork;
    };
    const Case cases[] = {{RewardResultType::GetReward, true, false},
                          {RewardResultType::CancelReward, true, false},
                          {RewardResultType::NotAvailable, true, false},
                          {RewardResultType::NotAvailable, false, true}};
    for (const Case& c : cases) {
        // The last digit of the trace is 1 when online, the digits before it are the answer's
        // code.
        SCOPED_TRACE(static_cast<int>(c.answer) * 10 + c.online);
        TearDown();
        SetUp();
        android->networkAvailable = c.online;
        RewardFullGetGift* p = Open(GiftType::Car, "车");
        // The countdown needs five seconds; the extra 0.2 s makes sure the request is pending,
        // since Answer fails when nothing waits.
        Seconds(5.2);
        ScriptedAds::Answer(ads.pendingRewardFull, c.answer);
        EXPECT_FALSE(p->gameObject()->activeSelf());
        EXPECT_EQ(panels.noNetWork->gameObject()->activeSelf(), c.noNetWork);
        EXPECT_TRUE(Logged(Ev("激励全屏界面", "关闭", "车")));
    }
}

TEST_F(RewardFullGetGiftTest, SkipUsesMainPointForCarAndAttributeElseSecondary) {
    struct Case {
        GiftType type;
        const char* point;
        bool asked;  // with no make-up debt only main points reach the ad layer
    };
    const Case cases[] = {{GiftType::Coin, "次_金币跳过", false},
                          {GiftType::Menu, "次_金币跳过", false},
                          {GiftType::Car, "主_金币跳过", true},
                          {GiftType::Attribute, "主_金币跳过", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.point);
        TearDown();
        SetUp();
        // A main point hears at once that no advert was shown, and the panel must close all the
        // same.
        ads.autoFull = false;
        RewardFullGetGift* p = panels.rewardFull;
        p->gameObject()->SetActive(true);
        // The fields are set directly, without ShowRewardFullGetGift, so no countdown is started
        // in this test.
        p->content = "金币";
        p->giftType = c.type;  // Menu cannot be opened (ShowGift rejects it) but can be skipped
        p->ClickSkip();
        EXPECT_EQ(p->SkipPointName(), c.point);
        EXPECT_EQ(ads.fullRequests.size(), c.asked ? 1u : 0u);
        EXPECT_FALSE(p->gameObject()->activeSelf());
        // The opportunity is logged for secondary points too, even though they do not reach the ad
        // layer here.
        EXPECT_TRUE(Logged(Ev("广告机会", "全屏机会", c.point)));
        EXPECT_TRUE(Logged(Ev("激励全屏界面", "跳过", "金币")));
    }
}

TEST_F(RewardFullGetGiftTest, ClosingDuringTheCountdownStopsItAndResetsTheTime) {
    RewardFullGetGift* p = Open(GiftType::Coin, "g");
    Seconds(2);
    p->close();
    EXPECT_EQ(p->tempTimeTime->fTimeCount, 0.0f);
    EXPECT_FALSE(p->countTimeRoutine.has_value());
    // Two seconds before the close and five after pass the original deadline, so a countdown still
    // running would have sent its request by now.
    Seconds(5);
    EXPECT_TRUE(ads.rewardFullRequests.empty());
    // Reopened, it counts from 5 again.
    Open(GiftType::Coin, "g");
    EXPECT_EQ(Label(), "5");
}

TEST_F(RewardFullGetGiftTest, PausedCountdownCountsNoTime) {
    RewardFullGetGift* p = Open(GiftType::Coin, "g");
    Seconds(1);
    p->tempTimeTime->pause();
    float at = p->tempTimeTime->fTimeCount;
    Seconds(10);
    EXPECT_EQ(p->tempTimeTime->fTimeCount, at);
    p->tempTimeTime->resume();
    // With the one second counted before the pause this makes 5.1 s. Had resume started from zero,
    // 4.1 s would not be enough for a request.
    Seconds(4.1);
    EXPECT_EQ(ads.rewardFullRequests.size(), 1u);
}

TEST_F(RewardFullGetGiftTest, GiftHooksRejectValuesOutsideTheirRange) {
    RewardFullGetGift* p = panels.rewardFull;
    // The two hooks accept different ranges: ShowGift throws for Menu, GetGift takes it, and
    // GetGift throws for the value 9, which names no gift.
    p->giftType = GiftType::Menu;
    EXPECT_THROW(p->ShowGift(), std::out_of_range);
    EXPECT_NO_THROW(p->GetGift());
    p->giftType = static_cast<GiftType>(9);
    EXPECT_THROW(p->GetGift(), std::out_of_range);
}

}  // namespace
