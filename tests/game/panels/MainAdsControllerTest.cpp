#include <optional>
#include <string>
#include <vector>

#include "game/panels/MainAdsController.h"
#include "tests/game/panels/PanelsFixture.h"

namespace {

using MainAdsControllerTest = PanelsFixture;

// A sequence of requests through one controller: which points reach the ad layer, what the
// caller hears, and the make-up flag after each.
TEST_F(MainAdsControllerTest, MakeUpFlagFollowsMainFailuresAndAnyShownAd) {
    struct Step {
        const char* point;
        bool adShows;  // the ad layer's answer when asked
        bool asked;    // whether the ad layer is asked at all
        bool heard;    // what the caller's callback gets
        bool flagAfter;
    };
    const Step steps[] = {
        {"次_游戏SwipeToStart", true, false, false, false},  // first start: no debt, not asked
        {"主_游戏结束", false, true, false, true},           // main point fails: debt
        {"次_游戏SwipeToStart", false, true, false, true},   // make-up fails too: debt stays
        {"次_游戏SwipeToStart", true, true, true, false},    // make-up shown: debt paid
        {"次_游戏SwipeToStart", true, false, false, false},  // nothing owed again
        {"主_放弃复活", false, true, false, true},
        {"主_游戏结束", true, true, true, false},  // a shown main advert clears it
        {"主_游戏结束", true, true, true, false},
    };
    MainAdsController* c = MainAdsController::Get();
    for (const Step& s : steps) {
        SCOPED_TRACE(s.point);
        ads.autoFull = s.adShows;
        std::size_t before = ads.fullRequests.size();
        std::optional<bool> heard;
        c->ShowFullAd(s.point, [&](bool r) { heard = r; });
        EXPECT_EQ(ads.fullRequests.size() - before, s.asked ? 1u : 0u);
        ASSERT_TRUE(heard.has_value());
        EXPECT_EQ(*heard, s.heard);
        EXPECT_EQ(c->needFillingFull, s.flagAfter);
        EXPECT_FALSE(c->fullCallBack);
    }
}

TEST_F(MainAdsControllerTest, SecondaryPointsAreNamesBeginningWithTheSecondaryMark) {
    EXPECT_TRUE(MainAdsController::IsSecondaryPoint("次_游戏SwipeToStart"));
    EXPECT_TRUE(MainAdsController::IsSecondaryPoint("次"));
    EXPECT_FALSE(MainAdsController::IsSecondaryPoint("主_游戏结束"));
    EXPECT_FALSE(MainAdsController::IsSecondaryPoint("_次"));
    EXPECT_FALSE(MainAdsController::IsSecondaryPoint(""));
}

TEST_F(MainAdsControllerTest, AnswerArrivesLaterAndEmptyCallbackIsAllowed) {
    MainAdsController* c = MainAdsController::Get();
    std::optional<bool> heard;
    c->ShowFullAd("主_游戏结束", [&](bool r) { heard = r; });
    EXPECT_FALSE(heard.has_value());
    EXPECT_TRUE(c->showFullWithMainPath);
    ads.pendingFull(false);
    EXPECT_EQ(heard, std::optional<bool>(false));
    EXPECT_TRUE(c->needFillingFull);
    // A secondary point with no callback is still offered to the ad layer while owed.
    ads.autoFull = true;
    c->ShowFullAd("次_游戏SwipeToStart", nullptr);
    EXPECT_EQ(ads.fullRequests.size(), 2u);
}

// A secondary point that answers at once must not leave its callback behind for the answer of
// an earlier main request still in flight: each callback runs at most once.
TEST_F(MainAdsControllerTest, ImmediateSecondaryAnswerIsNotRepeatedByALateMainAnswer) {
    MainAdsController* c = MainAdsController::Get();
    c->ShowFullAd("主_游戏结束", nullptr);
    int secondaryCalls = 0;
    c->ShowFullAd("次_游戏SwipeToStart", [&](bool) { ++secondaryCalls; });
    ASSERT_TRUE(ads.pendingFull);
    ads.pendingFull(false);
    EXPECT_EQ(secondaryCalls, 1);
}

// A second request while one waits: the first hears false at once, the second hears its own
// answer, and the ad layer's late answer to the first reaches nobody (but a shown advert still
// pays the debt).
TEST_F(MainAdsControllerTest, SecondRequestAnswersTheWaitingOneWithFalse) {
    MainAdsController* c = MainAdsController::Get();
    const MainAdsController::Ledger before = MainAdsController::ledger();  // process-wide
    std::vector<std::string> heard;
    c->ShowFullAd("主_游戏结束", [&](bool r) { heard.push_back(std::string("first ") + (r ? "true" : "false")); });
    ASSERT_TRUE(ads.pendingFull);
    auto firstAnswer = std::move(ads.pendingFull);
    ads.pendingFull = nullptr;
    c->ShowFullAd("主_放弃复活", [&](bool r) { heard.push_back(std::string("second ") + (r ? "true" : "false")); });
    EXPECT_EQ(heard, std::vector<std::string>{"first false"});
    EXPECT_FALSE(c->needFillingFull);  // being superseded is no failure to show
    firstAnswer(true);
    EXPECT_EQ(heard, std::vector<std::string>{"first false"});
    ASSERT_TRUE(ads.pendingFull);
    ads.pendingFull(false);
    EXPECT_EQ(heard, (std::vector<std::string>{"first false", "second false"}));
    EXPECT_TRUE(c->needFillingFull);
    EXPECT_EQ(MainAdsController::ledger().handedIn - before.handedIn, 2);
    EXPECT_EQ(MainAdsController::ledger().answered - before.answered, 2);
    EXPECT_EQ(MainAdsController::ledger().dropped, before.dropped);

    // A secondary point without a debt supersedes as well.
    heard.clear();
    c->needFillingFull = false;
    c->ShowFullAd("主_游戏结束", [&](bool r) { heard.push_back(std::string("main ") + (r ? "true" : "false")); });
    c->ShowFullAd("次_游戏SwipeToStart",
                  [&](bool r) { heard.push_back(std::string("secondary ") + (r ? "true" : "false")); });
    EXPECT_EQ(heard, (std::vector<std::string>{"main false", "secondary false"}));
}

}  // namespace
