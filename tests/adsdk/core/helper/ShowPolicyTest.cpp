/*
 * Drives the ad helper through a fake adapter, a recording event sink and a hand-set clock, and
 * checks which show requests pass, which are refused and what each caller is told. A test calls
 * Start with a pacing configuration, marks what the fakes have loaded, asks for a show, then plays
 * the SDK's open, close and reward signals itself. Tests that call a listener or CallbackShowFull
 * directly run Frame() before they read the answers. Reasons for a refusal are checked through the
 * events in the sink, so tests that repeat a check clear the sink first.
 */
#include <functional>
#include <map>

#include "tests/support/ads/HelperFixture.h"

namespace HelperTesting {
namespace {

using ShowPolicyTest = HelperFixture;

// Counts the answers of one game callback.
struct Answers {
    // Answers are kept in arrival order, so comparing the whole vector checks the value and also
    // that the callback ran exactly once.
    std::vector<std::string> got;
    // The callback captures this, so an Answers object must stay alive until the helper has
    // answered or dropped the callback.
    AdAppHelper::BoolCallback Bool() {
        return [this](bool v) { got.push_back(v ? "true" : "false"); };
    }
    AdAppHelper::RewardCallback Reward() {
        // The enum's number is stored as text. In these tests "0" follows a reward, "1" a cancel
        // and "2" a request with nothing loaded.
        return [this](RewardResultType r) { got.push_back(std::to_string(static_cast<int>(r))); };
    }
};

// The three refusals need different set-ups, so the waits are chosen to leave one possible cause
// each time: 10 s is inside the 30 s interval, and 31 s is past it, which leaves only the cap of
// 3.
TEST_F(ShowPolicyTest, DailyCapIntervalAndOverlapRefusals) {
    Start(Paced(1, 3, 30000));
    adapter->full = true;
    // Each call opens and closes the interstitial before it returns, so the local Answers has its
    // answer before it goes out of scope.
    auto showAndClose = [&] {
        Answers a;
        helper->ShowFullAd("p", a.Bool());
        Report(&AdStateListener::CallAdOpen, AdType::AdmobFull);
        Report(&AdStateListener::CallAdClosed, AdType::AdmobFull);
        return a.got;
    };
    EXPECT_EQ(showAndClose(), std::vector<std::string>{"true"});
    Run(10);
    Answers early;
    helper->ShowFullAd("p", early.Bool());
    EXPECT_EQ(early.got, std::vector<std::string>{"false"});
    // Once by the readiness check, once by the fallback test.
    EXPECT_EQ(sink.Count("ADSDK_广告位", "全屏广告不展示原因", "小于两个全屏时间间隔30"), 2);
    // Together with the 10 s before, this makes 31 s since the first opening. The refused request
    // in between did not restart the interval.
    Run(21);
    EXPECT_EQ(showAndClose(), std::vector<std::string>{"true"});
    Run(31);
    EXPECT_EQ(showAndClose(), std::vector<std::string>{"true"});
    // Again past the interval, so the fourth request can only fail on the count: three were shown
    // and the cap is 3.
    Run(31);
    Answers fourth;
    helper->ShowFullAd("p", fourth.Bool());
    EXPECT_EQ(fourth.got, std::vector<std::string>{"false"});
    EXPECT_GE(sink.Count("ADSDK_广告位", "全屏广告不展示原因", "超过最大次数"), 1);
    // Refused requests stop in the helper. The adapter sees the three that passed and nothing of
    // the other two.
    EXPECT_EQ(adapter->shows.size(), 3u);
}

// The interval is a minimum: a request exactly fullAdInterval after the last opening passes, one
// a millisecond earlier is refused, whether the earlier interstitial reported its close or not.
TEST_F(ShowPolicyTest, TheIntervalBoundaryIsExact) {
    struct Case {
        const char* name;
        bool closed;  // the earlier interstitial reported its close
        int after;    // ms after its opening
        bool allowed;
        // Stays 0 for the refusal while the earlier ad still counts as showing, because that
        // refusal has another reason and sends no interval event.
        int intervalEvents;  // refusals reported with the interval reason
    };
    const Case cases[] = {
        {"closed, 1 ms early", true, 29999, false, 1},
        {"closed, exactly at the interval", true, 30000, true, 0},
        {"still flagged showing, 1 ms early", false, 29999, false, 0},
        {"still flagged showing, at the interval", false, 30000, true, 0},
    };
    // The cap of 100 is far above the four openings made below, so the interval and the showing
    // flag alone decide.
    Start(Paced(1, 100, 30000));
    adapter->full = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Report(&AdStateListener::CallAdOpen, AdType::AdmobFull);
        if (c.closed) Report(&AdStateListener::CallAdClosed, AdType::AdmobFull);
        // The helper's own opening time is the base, so the clock lands on the exact millisecond:
        // opened + 29999 is refused and opened + 30000 passes.
        const std::int64_t opened = helper->mLastShowFullTime;
        Clock::Get().Set(Clock::TimePoint{std::chrono::milliseconds{opened + c.after}});
        sink.events.clear();
        EXPECT_EQ(helper->IsFullAdLoaded(), c.allowed);
        EXPECT_EQ(sink.Count("ADSDK_广告位", "全屏广告不展示原因", "小于两个全屏时间间隔30"), c.intervalEvents);
        EXPECT_EQ(sink.Count("全屏广告机会数"), c.allowed ? 1 : 0);
        // An early check must leave the flag set when no close came. Only at the full interval
        // does a flag that was never cleared stop holding requests back.
        if (!c.allowed && !c.closed) {
            EXPECT_TRUE(helper->mFullAdShowing);
        }
    }
}

// Each milestone impression logs its own divisors' events and nothing else.
TEST_F(ShowPolicyTest, ImpressionMilestonesLogOnlyTheirOwnEvents) {
    // With all pacing values at 0, neither cap nor interval takes part, whatever totals are stored
    // below.
    Start(Paced(0, 0, 0));
    using Events = std::vector<std::string>;
    struct Case {
        int nth;
        Events logged;
    };
    // The expected lists run from the smallest divisor up, and the comparison is order-sensitive.
    // The 15th is divisible by 5 and 15 but not by 10, while the 60th is divisible by all four.
    const Case cases[] = {
        {1, {}},
        {5, {"显示全屏5"}},
        {6, {}},
        {10, {"显示全屏5", "显示全屏10"}},
        {15, {"显示全屏5", "显示全屏15"}},
        {20, {"显示全屏5", "显示全屏10", "显示全屏20"}},
        {60, {"显示全屏5", "显示全屏10", "显示全屏15", "显示全屏20"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nth);
        // The opening adds one to the stored total, so storing nth - 1 makes it the nth
        // impression; for 60, the stored value is 59.
        PrefsUtil::SetTotalFullAdCount(c.nth - 1);
        sink.events.clear();
        Report(&AdStateListener::CallAdOpen, AdType::AdmobFull);
        Events logged;
        for (const Event& e : sink.events) {
            // rfind with position 0 matches only at the start of the text, so this is a prefix
            // test that skips unrelated events.
            if (e.category.rfind("显示全屏", 0) == 0) {
                EXPECT_EQ(e.action, e.category);
                logged.push_back(e.category);
            }
        }
        EXPECT_EQ(logged, c.logged);
        EXPECT_EQ(PrefsUtil::TotalFullAdCount(), c.nth);
        Report(&AdStateListener::CallAdClosed, AdType::AdmobFull);
    }
}

// A rewarded video holds back interstitials twice: first because it is on screen, then because the
// full-screen interval counts from it as well.
TEST_F(ShowPolicyTest, OpenRewardedVideoBlocksAsShowingThenByInterval) {
    Start(Paced(1, 100, 60000));
    adapter->video = true;
    adapter->full = true;
    Answers reward;
    helper->ShowRewardVideoAd("v", reward.Reward());
    Report(&AdStateListener::CallAdOpen, AdType::AdmobRewardVideo);
    Run(5);
    EXPECT_FALSE(helper->IsFullAdLoaded());
    EXPECT_EQ(sink.Count("ADSDK_广告位", "全屏广告不展示原因"), 0);  // "showing" sends no event
    // Close and reward are both delivered before the one Frame(), as two signals that arrive
    // together. The caller must still get a single "0".
    helper->mAdStateListener->CallAdClosed(AdType::AdmobRewardVideo, "unit", 0);
    helper->mRewardListener->CallReward();
    Frame();
    EXPECT_FALSE(helper->IsFullAdLoaded());
    EXPECT_EQ(sink.Count("ADSDK_广告位", "全屏广告不展示原因", "小于两个全屏时间间隔60"), 1);
    EXPECT_EQ(reward.got, std::vector<std::string>{"0"});
}

// The interval of 30000 is set on purpose: with the first pacing value at 0 it has no effect, and
// two requests in a row both reach the adapter.
TEST_F(ShowPolicyTest, PacingOffLetsEveryRequestThrough) {
    Start(Paced(0, 0, 30000));
    adapter->full = true;
    Answers a, b;
    helper->ShowFullAd("p", a.Bool());
    helper->ShowFullAd("p", b.Bool());
    EXPECT_EQ(adapter->shows, (std::vector<std::string>{"full:p", "full:p"}));
    EXPECT_EQ(a.got, std::vector<std::string>{"false"});  // superseded, answered once
    // The close answers only the request that is still waiting. The first caller got its "false"
    // when the second request took its place and is not called again.
    Report(&AdStateListener::CallAdClosed, AdType::AdmobFull);
    EXPECT_EQ(b.got, std::vector<std::string>{"true"});
}

// The adapter has no interstitial here, so the request goes to the recommended ad. The answer
// stays open until CallbackShowFull reports how that show ended; answering at the hand-over would
// tell the game too early.
TEST_F(ShowPolicyTest, RecommendedFallbackWaitsForItsResult) {
    Start(Paced(0, 0, 0));
    recommend->fullLoaded = true;
    Answers a;
    helper->ShowFullAd("gameover", a.Bool());
    EXPECT_EQ(recommend->shows, std::vector<std::string>{"gameover"});
    EXPECT_EQ(helper->mAdStatisticsBean->mFullAdRequest, 1);
    EXPECT_EQ(sink.Count("ADSDK_广告位_FULL", "广告没有准备好", "gameover"), 1);
    EXPECT_TRUE(a.got.empty());
    helper->CallbackShowFull(true);
    Frame();
    EXPECT_EQ(a.got, std::vector<std::string>{"true"});
}

// No Frame() is needed before reading these answers: with nothing to show, the callback runs
// inside the call itself. The request counters stay at 0, although the call is still logged as an
// event.
TEST_F(ShowPolicyTest, NothingLoadedAnswersAtOnce) {
    Start(Paced(0, 0, 0));
    Answers full, video, rewardFull;
    helper->ShowFullAd("p", full.Bool());
    helper->ShowRewardVideoAd("v", video.Reward());
    helper->ShowRewardFullAd("r", rewardFull.Reward());
    EXPECT_EQ(full.got, std::vector<std::string>{"false"});
    EXPECT_EQ(video.got, std::vector<std::string>{"2"});
    EXPECT_EQ(rewardFull.got, std::vector<std::string>{"2"});
    EXPECT_EQ(helper->mAdStatisticsBean->Sum(), 0);
    EXPECT_EQ(sink.Count("ADSDK_广告位_FULL", "调用显示", "p"), 1);
}

// Two video requests and one rewarded interstitial are outstanding when a single cancel arrives,
// and each caller ends up with exactly one "1".
TEST_F(ShowPolicyTest, RewardOutcomesReachEveryCallbackExactlyOnce) {
    Start(Paced(0, 0, 0));
    adapter->video = true;
    adapter->rewardFull = true;
    Answers first, second, full;
    helper->ShowRewardVideoAd("v", first.Reward());
    helper->ShowRewardVideoAd("v", second.Reward());
    helper->ShowRewardFullAd("r", full.Reward());
    helper->mRewardListener->CallRewardCancel();
    helper->mRewardListener->CallReward();  // a stray second outcome reaches nobody
    Frame();
    EXPECT_EQ(first.got, std::vector<std::string>{"1"});
    EXPECT_EQ(second.got, std::vector<std::string>{"1"});
    EXPECT_EQ(full.got, std::vector<std::string>{"1"});
    // Counts the two video requests; the rewarded interstitial is not part of this counter.
    EXPECT_EQ(helper->mAdStatisticsBean->mRewardVideoAdRequest, 2);
}

// No show is asked for here. The readiness check alone sends both events, under the name carried
// by the report object.
TEST_F(ShowPolicyTest, ReadinessReportsUseTheReportName) {
    Start(Paced(0, 0, 0));
    adapter->full = true;
    AdReport report{true, true, "menu"};
    EXPECT_TRUE(helper->IsFullAdLoaded(&report));
    EXPECT_EQ(sink.Count("ADSDK_广告位_FULL", "调用显示", "menu"), 1);
    EXPECT_EQ(sink.Count("ADSDK_广告位_FULL", "广告准备好", "menu"), 1);
}

TEST_F(ShowPolicyTest, ImpressionMilestonesAndStoredDailyCount) {
    Start(Paced(0, 0, 0));
    // One opening turns 59 into 60, which 5, 10, 15 and 20 all divide, so all four milestone
    // events are due at once.
    PrefsUtil::SetTotalFullAdCount(59);
    Report(&AdStateListener::CallAdOpen, AdType::AdmobFull);
    for (const char* m : {"显示全屏5", "显示全屏10", "显示全屏15", "显示全屏20"}) {
        EXPECT_EQ(sink.Count(m, m), 1) << m;
    }
    EXPECT_EQ(PrefsUtil::LastFullShowCount(), 1);
    EXPECT_EQ(PrefsUtil::FullAdImpression(), 1);
}

TEST_F(ShowPolicyTest, LoadFailureSendsOneErrorEvent) {
    AdConfig c;
    c.mLogCtrl->adError = 1;
    Start(c);
    helper->mAdStateListener->CallAdLoadFailed(AdType::AdmobFull, "u", 0, "No fill.");
    Frame();
    EXPECT_EQ(
        sink.Count("ADSDK_广告_错误", "广告加载错误", "adType = [ADMOB_FULL], position = [0], reason = [No fill.]"), 1);
}

// The three show requests that replace a waiting callback, as one table.
struct SupersedeKind {
    const char* name;
    // A plain function pointer is enough because these lambdas capture nothing.
    void (*ready)(FakeAdapter::State&);
    // Asks for a show; the answer is written to answers[tag].
    std::function<void(AdAppHelper&, const std::string& tag, std::map<std::string, std::vector<std::string>>& answers,
                       std::function<void()> onAnswer)>
        request;
    AdType type;
    // When true, the test must also send a reward result after the close to end the request.
    bool rewarded;
};

const std::vector<SupersedeKind>& SupersedeKinds() {
    static const std::vector<SupersedeKind> kinds = {
        {"interstitial", [](FakeAdapter::State& s) { s.full = true; },
         [](AdAppHelper& h, const std::string& tag, auto& answers, std::function<void()> onAnswer) {
             // The map is captured by reference and must outlive the request, while tag and
             // onAnswer are copied because the callback may run after this function has returned.
             h.ShowFullAd("p", [&answers, tag, onAnswer](bool v) {
                 answers[tag].push_back(v ? "true" : "false");
                 // Requests without a follow-up pass nullptr, which makes an empty std::function;
                 // calling that would throw.
                 if (onAnswer) onAnswer();
             });
         },
         AdType::AdmobFull, false},
        {"rewarded video", [](FakeAdapter::State& s) { s.video = true; },
         [](AdAppHelper& h, const std::string& tag, auto& answers, std::function<void()> onAnswer) {
             h.ShowRewardVideoAd("v", [&answers, tag, onAnswer](RewardResultType r) {
                 answers[tag].push_back(std::to_string(static_cast<int>(r)));
                 if (onAnswer) onAnswer();
             });
         },
         AdType::AdmobRewardVideo, true},
        {"app open", [](FakeAdapter::State& s) { s.open = true; },
         [](AdAppHelper& h, const std::string& tag, auto& answers, std::function<void()> onAnswer) {
             h.ShowOpenAd("o", [&answers, tag, onAnswer](bool v) {
                 answers[tag].push_back(v ? "true" : "false");
                 if (onAnswer) onAnswer();
             });
         },
         AdType::AdmobOpenAd, false},
    };
    return kinds;
}

// A replaced callback that asks again at once: neither it nor the request that replaced it may
// be lost, and no second full-screen show may start while one is up.
TEST_F(ShowPolicyTest, SupersededCallbackThatAsksAgainLosesNothing) {
    for (const SupersedeKind& kind : SupersedeKinds()) {
        for (const bool adUp : {false, true}) {
            SCOPED_TRACE(std::string(kind.name) + (adUp ? ", ad on screen" : ", nothing on screen"));
            // The fixture is rebuilt by hand so that each of the six combinations starts with a
            // new helper and an empty list of shows.
            TearDown();
            SetUp();
            Start(Paced(0, 0, 0));
            kind.ready(*adapter);
            adapter->showMarksShowing = adUp;
            std::map<std::string, std::vector<std::string>> answers;
            // Limits the follow-up to one request, so a callback that ran twice would show up as
            // two "first" answers and not as an endless chain.
            bool askedAgain = false;
            kind.request(*helper, "first", answers, [&] {
                if (askedAgain) return;
                askedAgain = true;
                kind.request(*helper, "again", answers, nullptr);
            });
            kind.request(*helper, "second", answers, nullptr);
            // With nothing on screen, "first", "second" and the nested "again" all reach the
            // adapter, which makes 3. With an ad up only "first" does.
            EXPECT_EQ(adapter->shows.size(), adUp ? 1u : 3u) << "shows started while the first was up";
            if (adUp) {
                EXPECT_EQ(answers["second"].size(), 1u) << "refused at once";
            }
            // The ad on screen ends (and a first request that asks again then may show).
            adapter->fullScreenShowing = false;
            helper->mAdStateListener->CallAdClosed(kind.type, "unit", 0);
            if (kind.rewarded) helper->mRewardListener->CallRewardCancel();
            Frame();
            for (const char* tag : {"first", "second"}) EXPECT_EQ(answers[tag].size(), 1u) << tag;
            // With an ad up, "again" is asked only once "first" is answered at the end, so its own
            // show may still be waiting and is not checked.
            if (!adUp) {
                EXPECT_EQ(answers["again"].size(), 1u) << "again";
            }
        }
    }
}

// The recommended-ad interval counts only from a recommended ad that was shown.
TEST_F(ShowPolicyTest, RecommendedIntervalStartsOnlyWhenOneWasShown) {
    // The ordinary interval is 0 and the cap is 100, so only the 60000 ms between recommended ads
    // can refuse a request here.
    AdConfig c = Paced(1, 100, 0);
    c.mAdCountCtl->recommendAdInterval = 60000;
    Start(c);
    recommend->fullLoaded = true;
    Answers first, second, third;
    helper->ShowFullAd("a", first.Bool());
    helper->CallbackShowFull(false);  // offline, no eligible app or no picture
    Frame();
    helper->ShowFullAd("b", second.Bool());
    EXPECT_EQ(recommend->shows, (std::vector<std::string>{"a", "b"})) << "a failed recommended show starts no interval";
    helper->CallbackShowFull(true);
    Frame();
    // Asked right after "b" was shown, so it falls inside the 60000 ms: it is answered "false" and
    // never reaches the recommended ad.
    helper->ShowFullAd("c", third.Bool());
    EXPECT_EQ(recommend->shows.size(), 2u) << "within the interval after one was shown";
    EXPECT_EQ(first.got, std::vector<std::string>{"false"});
    EXPECT_EQ(second.got, std::vector<std::string>{"true"});
    EXPECT_EQ(third.got, std::vector<std::string>{"false"});
}

}  // namespace
}  // namespace HelperTesting
