// One table of the five formats, each row written out as the system's texts and rules are, and
// one set of tests driving every format through the stepped sandbox: load, failure, time-out,
// cycle pause, show, close, reward, paid event and failed show. A fault in any format's path
// fails that format's instance.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ads/BannerView.h"
#include "tests/adsdk/admob/AdMobTestSupport.h"

namespace AdMobTesting {
namespace {

// The limits given to a format's controller. The loop and timeout values are in seconds, as the
// tests below step the clock against them: 60 for the cycle pause, 30 for the time-out. The other
// defaults are loose enough that a test meets a limit only when it sets one.
struct Knobs {
    int cache = 5, loop = 60, timeout = 30, retry = 10, minInterval = 0;
};

// The five controller types are separate but share these field names, so a template fills them
// all. Starts from OpenCtrl and overwrites just the limits in Knobs.
template <class Ctrl>
Ctrl MakeCtrl(const Knobs& k) {
    Ctrl c = OpenCtrl<Ctrl>();
    c.adMaxCacheCount = k.cache;
    c.adLoopIntervalTime = k.loop;
    c.adRequestTimeOut = k.timeout;
    c.adRetryCount = k.retry;
    c.adRequestMinInterval = k.minInterval;
    return c;
}

// Turns a list of one format's records into a list of the common base, so that one test body can
// read every format. The copies share ownership and keep a record alive for as long as they exist.
template <class Record>
std::vector<std::shared_ptr<AdUnitRecord>> Erase(const std::vector<std::shared_ptr<Record>>& list) {
    return {list.begin(), list.end()};
}

// Rows are filled by position, so the order of the fields here must match each row below. The six
// bools stand side by side: swapping two of them, or adding one in the middle, still compiles and
// silently changes what is expected.
struct Format {
    const char* name;
    // wiring
    std::function<void(AdConfig&, std::vector<std::string>, const Knobs&)> configure;
    std::function<void(AdMobAd&)> load;
    std::function<void(AdMobAd&, const std::string&)> show;  // empty: not a shown format (banner)
    // Returns a reference into the adapter, so a test reads the live counters and not a snapshot.
    std::function<AdLoadState&(AdMobAd&)> state;
    std::function<std::vector<std::shared_ptr<AdUnitRecord>>(AdMobAd&)> records;
    std::function<std::string(AdMobAd&)> placementName;
    // what the system says and does
    std::string type;
    std::string networkAction;
    std::string cycleRestartText, timeoutText, successText, failNextText, cycleEndText;
    bool failNextAddsMessage;
    bool oneMoreCycle;         // the retry limit stops only once exceeded
    bool reportsFirstFailure;  // UploadFirstLoadAdStates(id, false)
    // After unit 1 has loaded, the request index is 0 where this is set and stays 1 where it is
    // not.
    bool indexResetOnSuccess;
    bool stampsLoadedTime;
    // Decides more than the reward event: a rewarded format also answers "cancel" when no reward
    // was earned, and gives up its ad when a show fails.
    bool rewarded;
    std::string showLabel, placementCategory, closeText, failedShowPrefix, paidPrefix;  // "" where none
};

// The tests are instantiated over the indexes of this list, so a new row also needs the range at
// the end of the file raised.
const std::vector<Format>& Formats() {
    static const std::vector<Format> formats = {
        {"interstitial",
         [](AdConfig& c, std::vector<std::string> ids, const Knobs& k) {
             c.mAdmobPositionFullIds = Ids(std::move(ids));
             c.mNgsCtrl = MakeCtrl<AdConfig::NgsCtrl>(k);
         },
         [](AdMobAd& a) { a.LoadNewFullAd(); },
         [](AdMobAd& a, const std::string& n) { a.ShowFullAd(n); },
         [](AdMobAd& a) -> AdLoadState& { return *a.mFullAdLoadState; },
         [](AdMobAd& a) { return Erase(a.mFullIds); },
         [](AdMobAd& a) { return a.mFullAdName; },
         "ADMOB_FULL",
         "请求FULL",
         "AdMob全屏一轮结束，重新请求",
         "AdMob全屏请求超时，请求下一个",
         "AdMob全屏请求成功，重置",
         "AdMob全屏请求失败，请求下一个",
         "AdMob全屏请求一轮结束",
         false,
         false,
         true,
         false,
         true,
         false,
         "显示_FULL",
         "ADSDK_广告位_FULL",
         "AdMob全屏关闭，重新请求",
         "显示FULL AD失败, ",
         "全屏价值:"},
        {"rewarded_video",
         [](AdConfig& c, std::vector<std::string> ids, const Knobs& k) {
             c.mAdmobPositionVideoIds = Ids(std::move(ids));
             c.mVideoCtrl = MakeCtrl<AdConfig::VideoCtrl>(k);
         },
         [](AdMobAd& a) { a.LoadNewRewardVideo(); },
         [](AdMobAd& a, const std::string& n) { a.ShowRewardVideo(n); },
         [](AdMobAd& a) -> AdLoadState& { return *a.mVideoAdLoadState; },
         [](AdMobAd& a) { return Erase(a.mVideoIds); },
         [](AdMobAd& a) { return a.mVideoAdName; },
         "ADMOB_VIDEO",
         "请求Video",
         "AdMob视频一轮结束，重新请求",
         "AdMob视频请求超时，请求下一个",
         "AdMob视频请求成功，重置",
         "AdMob视频请求失败，请求下一个:",
         "AdMob视频请求一轮结束",
         true,
         true,
         false,
         false,
         false,
         true,
         "显示_VIDEO",
         "ADSDK_广告位_VIDEO",
         "AdMob视频关闭，重新请求",
         "显示Video AD失败, ",
         "激励视频价值:"},
        {"banner",
         [](AdConfig& c, std::vector<std::string> ids, const Knobs& k) {
             // The banner has no show function. Tests that need a full-screen show test F().show
             // and skip, so the empty show and close texts of this row are not compared.
             c.mAdmobPositionBannerIds = Ids(std::move(ids));
             c.mBannerCtrl = MakeCtrl<AdConfig::BannerCtrl>(k);
         },
         [](AdMobAd& a) { a.LoadNewBanner(); },
         nullptr,
         [](AdMobAd& a) -> AdLoadState& { return *a.mBannerLoadState; },
         [](AdMobAd& a) { return Erase(a.mBannerIds); },
         [](AdMobAd&) { return std::string(); },
         "ADMOB_BANNER",
         "请求Banner",
         "AdMobBanner一轮结束，重新请求",
         "AdMobBanner请求超时，请求下一个",
         "AdMobBanner请求成功，重置",
         "AdMobBanner请求失败，请求下一个",
         "AdMobBanner请求一轮结束",
         false,
         true,
         true,
         true,
         false,
         false,
         "",
         "",
         "",
         "",
         "Banner价值:"},
        {"app_open",
         [](AdConfig& c, std::vector<std::string> ids, const Knobs& k) {
             // The success text in this row is word for word the interstitial's, unlike its
             // neighbours, and the load test compares it as written. The empty paid prefix makes
             // the paid-event test expect no paid event at all.
             c.mAdmobPositionOpenAdIds = Ids(std::move(ids));
             c.mOpenAdsCtrl = MakeCtrl<AdConfig::OpenAdsCtrl>(k);
         },
         [](AdMobAd& a) { a.LoadNewOpen(); },
         [](AdMobAd& a, const std::string& n) { a.ShowOpenAd(n); },
         [](AdMobAd& a) -> AdLoadState& { return *a.mOpenAdLoadState; },
         [](AdMobAd& a) { return Erase(a.mOpenIds); },
         [](AdMobAd& a) { return a.mOpenAdName; },
         "ADMOB_OPEN_AD",
         "请求Open",
         "AdMob开屏一轮结束，重新请求",
         "AdMob开屏请求超时，请求下一个",
         "AdMob全屏请求成功，重置",
         "AdMob开屏请求失败，请求下一个",
         "AdMob开屏请求一轮结束",
         false,
         false,
         true,
         true,
         true,
         false,
         "显示_OPEN_AD",
         "ADSDK_广告位_OPEN_AD",
         "AdMob开屏关闭，重新请求",
         "显示OPEN AD失败, ",
         ""},
        {"rewarded_interstitial",
         [](AdConfig& c, std::vector<std::string> ids, const Knobs& k) {
             c.mAdmobPositionRewardFullAdIds = Ids(std::move(ids));
             c.mRewardFullCtrl = MakeCtrl<AdConfig::RewardFullCtrl>(k);
         },
         [](AdMobAd& a) { a.LoadNewRewardFull(); },
         [](AdMobAd& a, const std::string& n) { a.ShowRewardFull(n); },
         [](AdMobAd& a) -> AdLoadState& { return *a.mRewardFullLoadState; },
         [](AdMobAd& a) { return Erase(a.mRewardFullIds); },
         [](AdMobAd& a) { return a.mRewardFullAdName; },
         "ADMOB_REWARDED_INTERSTITIAL",
         "请求RewardFULL",
         "AdMob激励全屏一轮结束，重新请求",
         "AdMob激励全屏请求超时，请求下一个",
         "AdMob激励全屏请求成功，重置",
         "AdMob激励全屏请求失败，请求下一个:",
         "AdMob激励全屏请求一轮结束",
         true,
         false,
         false,
         true,
         false,
         true,
         "显示_REWARD_FULL",
         "ADSDK_广告位_REWARD_FULL_AD",
         "AdMob激励全屏关闭，重新请求",
         "显示激励全屏 AD失败, ",
         "激励全屏价值:"},
    };
    return formats;
}

class AdMobFormatTest : public AdMobFixture, public ::testing::WithParamInterface<std::size_t> {
protected:
    const Format& F() const { return Formats()[GetParam()]; }

    // The configuration is written before the adapter starts; a change after that goes through
    // ResetId, as the rebuild test shows. Records are cleared last, so a test counts only what it
    // caused itself.
    void SetUpFormat(std::vector<std::string> ids, const Knobs& knobs = {}, const std::string& profileExtra = "") {
        F().configure(host.config, std::move(ids), knobs);
        StartSandbox(Profile(profileExtra));
        StartAndInit();
        ClearRecords();
    }
    AdLoadState& State() { return F().state(*adapter); }
    // Hands out a shared pointer, so a test that stores it keeps the record alive even after the
    // adapter has dropped it.
    std::shared_ptr<AdUnitRecord> Record(std::size_t i) { return F().records(*adapter).at(i); }
    void Load() { F().load(*adapter); }
    void Show(const std::string& name) { F().show(*adapter, name); }
    // Loads unit 0 (an "ok" id) and clears what that reported.
    void LoadFirst() {
        Load();
        RunFor(500);
        // A failed ASSERT returns from this helper only; the calling test carries on.
        ASSERT_TRUE(Record(0)->IsLoaded());
        ClearRecords();
    }
    [[nodiscard]] int CountEvents(const std::string& category, const std::string& action,
                                  const std::string& label) const {
        return static_cast<int>(std::count_if(host.events.begin(), host.events.end(), [&](const LoggedEvent& e) {
            return e.category == category && e.action == action && e.label == label;
        }));
    }
    // Picks the outcome list for the format under test, so one expectation covers both kinds.
    [[nodiscard]] std::vector<std::string> Expected(std::initializer_list<const char*> plain,
                                                    std::initializer_list<const char*> rewarded) const {
        return F().rewarded ? std::vector<std::string>(rewarded.begin(), rewarded.end())
                            : std::vector<std::string>(plain.begin(), plain.end());
    }
    [[nodiscard]] bool LoggedPrefix(const std::string& prefix) const {
        // rfind with position 0 can match only at the start, which makes this a prefix test. It
        // suits the failed-show log, where the row holds just the beginning of the line.
        return std::any_of(host.logs.begin(), host.logs.end(),
                           [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
    }
};

TEST_P(AdMobFormatTest, FailedUnitsRunBackToBackThenTheCyclePausesAndRestarts) {
    SetUpFormat({"fail0", "fail1"});
    Load();
    // One Load is enough for both units, because the failure of fail0 requests fail1 without
    // another call.
    RunFor(1000);
    EXPECT_EQ(host.Requests(), (std::vector<std::string>{"fail0", "fail1"}));
    EXPECT_EQ(host.Count("ADSDK_广告网络状态", F().networkAction), 2);
    EXPECT_EQ(listenerLog.Count("failed:" + F().type + ":fail0:No fill."), 1);
    EXPECT_TRUE(host.Logged(F().failNextText + (F().failNextAddsMessage ? "No fill." : "")));
    EXPECT_TRUE(host.Logged(F().cycleEndText));
    EXPECT_EQ(State().mRetryCount, 1);
    // An index of 2 is one past the last unit, the mark of a finished cycle.
    EXPECT_EQ(State().mCurrentRequestIndex, 2);
    EXPECT_FALSE(State().mRequesting);
    EXPECT_EQ(host.firstLoadUploads.size(), F().reportsFirstFailure ? 2u : 0u);
    for (std::size_t i = 0; i < 2; ++i) EXPECT_EQ(Record(i)->State(), AdUnitState::Idle);

    // The pause counts from the request of the last unit.
    Clock::Get().Advance(std::chrono::milliseconds(60'000 - 1000));
    // 60 s have passed since the first Load, but fail1 was requested a little after it, once fail0
    // had failed. Its pause is therefore not quite over and no request may go out; the further
    // second below completes it.
    Load();
    EXPECT_EQ(host.Requests().size(), 2u);
    Clock::Get().Advance(std::chrono::milliseconds(1000));
    Load();
    RunFor(150);
    EXPECT_TRUE(host.Logged(F().cycleRestartText));
    // At least three and not exactly three, since fail0 can already have failed again and moved on
    // to fail1.
    ASSERT_GE(host.Requests().size(), 3u);
    EXPECT_EQ(host.Requests()[2], "fail0");
}

TEST_P(AdMobFormatTest, RetryLimitZeroStopsAtOnceOrAfterOneCycle) {
    Knobs knobs;
    knobs.retry = 0;
    // Without a pause between cycles, only the retry limit can stop the loading.
    knobs.loop = 0;
    SetUpFormat({"fail0"}, knobs);
    for (int second = 0; second < 5; ++second) {
        Load();
        RunFor(1000);
    }
    // With a limit of 0, a format that stops on reaching it makes no request. One that stops only
    // on exceeding it runs a cycle, counts 1, and stops because 1 is more than 0.
    EXPECT_EQ(host.Requests().size(), F().oneMoreCycle ? 1u : 0u);
}

TEST_P(AdMobFormatTest, LoadCountsTheAdAndSetsTheIndexAsTheFormatDoes) {
    SetUpFormat({"fail0", "ok1"});
    Load();
    RunFor(1000);
    ASSERT_EQ(host.Requests(), (std::vector<std::string>{"fail0", "ok1"}));
    auto record = Record(1);
    EXPECT_EQ(record->State(), AdUnitState::Loaded);
    EXPECT_EQ(State().mCurrentCachedCount, 1);
    EXPECT_FALSE(State().mRequesting);
    EXPECT_EQ(State().mCurrentRequestIndex, F().indexResetOnSuccess ? 0 : 1);
    EXPECT_EQ(record->mLoadedTime != 0, F().stampsLoadedTime);
    EXPECT_EQ(listenerLog.Count("loaded:" + F().type + ":ok1"), 1);
    EXPECT_EQ(CountEvents("ADSDK_广告位_加载成功", F().type, "ok1"), 1);
    EXPECT_EQ(CountEvents("ADSDK_广告位_请求", F().type, "ok1"), 1);
    EXPECT_TRUE(host.Logged(F().successText));
    // Searched for and not compared as a whole list, because formats that report first failures
    // have also uploaded fail0 with false.
    EXPECT_NE(
        std::find(host.firstLoadUploads.begin(), host.firstLoadUploads.end(), std::make_pair(std::string("ok1"), true)),
        host.firstLoadUploads.end());
}

TEST_P(AdMobFormatTest, TimedOutRequestMovesToTheNextUnitWithoutCountingACycle) {
    SetUpFormat({"slow0", "slow1"});
    Load();
    RunFor(29'000, 1000);
    // At 29 s the request is still inside its 30 s limit, so this Load must not start another. The
    // next one comes at 31 s and moves on.
    Load();
    EXPECT_EQ(host.Requests().size(), 1u);
    RunFor(2000, 1000);
    Load();
    RunFor(150);
    EXPECT_EQ(host.Requests(), (std::vector<std::string>{"slow0", "slow1"}));
    EXPECT_TRUE(host.Logged(F().timeoutText));
    // The time-out moved on within the list and did not reach its end, so no cycle is counted.
    EXPECT_EQ(State().mRetryCount, 0);
    EXPECT_EQ(Record(1)->State(), AdUnitState::Requesting);
}

// The device clock set back (by hand, or by the network time) while a format waits must not
// stretch its waits: the time-out and the cycle pause are spans of elapsed time.
TEST_P(AdMobFormatTest, ClockSetBackDoesNotStretchTheTimeOutOrTheCyclePause) {
    SetUpFormat({"slow0", "fail1"});
    Load();
    // Lets the request go out before the clock is changed, so that the wait is already running.
    RunFor(150);
    Clock& clock = Clock::Get();
    // Only the wall clock goes back. A time-out measured on it would need another hour, while 31 s
    // of elapsed time must be enough.
    clock.SetWallClock(clock.Now() - std::chrono::hours(1));
    RunFor(31'000, 1000);
    Load();
    RunFor(1000);
    ASSERT_EQ(host.Requests(), (std::vector<std::string>{"slow0", "fail1"}));
    EXPECT_TRUE(host.Logged(F().timeoutText));
    EXPECT_EQ(State().mRetryCount, 1);  // fail1 was the last unit: the cycle ended

    // Set back a second time, now during the cycle pause. fail1 was requested about 1 s before
    // this, so the 60 s that follow complete the pause.
    clock.SetWallClock(clock.Now() - std::chrono::hours(1));
    RunFor(60'000, 1000);
    Load();
    RunFor(150);
    EXPECT_TRUE(host.Logged(F().cycleRestartText));
    // Exactly three here: slow0 does not answer, so nothing follows it in the short run.
    ASSERT_EQ(host.Requests().size(), 3u);
    EXPECT_EQ(host.Requests()[2], "slow0");
}

TEST_P(AdMobFormatTest, ShowingReportsOpenOutcomeAndCloseOnceAndReloads) {
    if (!F().show) GTEST_SKIP() << "banners are put on screen by the helper";
    SetUpFormat({"ok0"});
    LoadFirst();
    Show("p");
    EXPECT_EQ(Record(0)->State(), AdUnitState::Showing);
    EXPECT_TRUE(adapter->IsFullScreenAdShowing());
    // Long enough for the ad to open, give its reward, close and be loaded again.
    RunFor(7000);
    EXPECT_EQ(listenerLog.Outcomes(), Expected({"open", "closed"}, {"open", "reward", "closed"}));
    EXPECT_EQ(F().placementName(*adapter), "p");
    EXPECT_EQ(CountEvents("ADSDK_广告位_显示", F().type, "ok0"), 1);
    EXPECT_EQ(CountEvents("ADSDK_广告位", "ok0", F().showLabel), 1);
    EXPECT_EQ(CountEvents(F().placementCategory, "显示_p", "ok0"), 1);
    EXPECT_TRUE(host.Logged(F().closeText));
    EXPECT_FALSE(adapter->IsFullScreenAdShowing());
    // The close lowered the count and dispatched the loader, which loaded the unit again.
    EXPECT_EQ(host.Requests(), (std::vector<std::string>{"ok0"}));
    // The show used the one cached ad and the reload put one back, so 1 here means the close
    // lowered the count exactly once.
    EXPECT_EQ(State().mCurrentCachedCount, 1);
    EXPECT_EQ(Record(0)->State(), AdUnitState::Loaded);
    EXPECT_EQ(listenerLog.mOffMainThread, 0);
}

TEST_P(AdMobFormatTest, SkippedRewardedAdIsAnsweredWithACancel) {
    if (!F().rewarded) GTEST_SKIP() << "no reward in this format";
    // The viewer skips after 1 s and the close follows 300 ms later, well within the 3 s run
    // below.
    SetUpFormat({"ok0"}, {}, R"("viewer": {"watch_to_end": 0, "click": 0, "skip_after_s": 1, "close_delay_ms": 300})");
    LoadFirst();
    Show("p");
    RunFor(3000);
    // The cancel comes after the close, whereas a reward comes before it; the order is part of the
    // check.
    EXPECT_EQ(listenerLog.Outcomes(), (std::vector<std::string>{"open", "closed", "cancel"}));
    EXPECT_FALSE(Record(0)->mRewarded);
}

// A configuration change while the ad is on screen: whatever the new list says, the showing keeps
// its ad and handlers until it ends, its outcome reaches the game, and then a record without a
// place is let go.
TEST_P(AdMobFormatTest, RebuildWhileShowingKeepsTheShowingAlive) {
    if (!F().show) GTEST_SKIP() << "banners are put on screen by the helper";
    struct Case {
        const char* name;
        std::vector<std::string> ids;
        bool keepsPlace;
    };
    // "moved" still lists ok0, but at index 1 and not 0. That counts as losing its place, so the
    // old record must go although its id remains.
    const std::vector<Case> cases = {
        {"unchanged", {"ok0"}, true}, {"moved", {"ok-new", "ok0"}, false}, {"removed", {}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        SetUpFormat({"ok0"});
        LoadFirst();
        // Weak on purpose: a shared pointer here would keep the record alive and expired() could
        // not become true.
        std::weak_ptr<AdUnitRecord> shown = Record(0);
        Show("p");
        RunFor(1000);
        F().configure(host.config, c.ids, {});
        adapter->ResetId(host.config);
        // The list follows the new configuration at once, even though the ad on screen belongs to
        // the old one.
        EXPECT_EQ(F().records(*adapter).size(), c.ids.size());
        EXPECT_TRUE(adapter->IsFullScreenAdShowing());
        RunFor(6000);
        EXPECT_EQ(listenerLog.Outcomes(), Expected({"open", "closed"}, {"open", "reward", "closed"}));
        EXPECT_FALSE(adapter->IsFullScreenAdShowing());
        EXPECT_EQ(shown.expired(), !c.keepsPlace);
        // The bounds catch a count lowered twice, which would give -1, or raised twice, which
        // would give 2.
        EXPECT_GE(State().mCurrentCachedCount, 0);
        EXPECT_LE(State().mCurrentCachedCount, 1);
    }
}

// A showing that fails: the game hears a close (and no reward); an interstitial or app-open ad
// stays loaded and counted, a rewarded one is gone and its place in the cache is free again.
TEST_P(AdMobFormatTest, FailedShowAnswersAndLeavesTheFormatAbleToLoad) {
    if (!F().show) GTEST_SKIP() << "banners are put on screen by the helper";
    Knobs knobs;
    knobs.cache = 1;  // as shipped
    // With a rate of 1 every show fails, so no "open" is expected in the outcomes.
    SetUpFormat({"ok0"}, knobs, R"("failures": {"show_failure_rate": 1})");
    LoadFirst();
    Show("p");
    RunFor(500);
    EXPECT_EQ(listenerLog.Outcomes(), Expected({"closed"}, {"closed", "cancel"}));
    EXPECT_TRUE(LoggedPrefix(F().failedShowPrefix));
    EXPECT_FALSE(adapter->IsFullScreenAdShowing());
    if (!F().rewarded) {
        EXPECT_EQ(Record(0)->State(), AdUnitState::Loaded);
        EXPECT_EQ(State().mCurrentCachedCount, 1);
        return;
    }
    EXPECT_EQ(Record(0)->State(), AdUnitState::Idle);
    EXPECT_EQ(State().mCurrentCachedCount, 0);
    // The cache has room for one ad, so this Load requests again only if the failed show has given
    // its place back.
    Load();
    RunFor(500);
    EXPECT_EQ(host.Requests(), (std::vector<std::string>{"ok0"})) << "the format loads again";
    EXPECT_EQ(Record(0)->State(), AdUnitState::Loaded);
}

// Every SDK event arrives twice: each outcome and the paid event still reach their reports once.
TEST_P(AdMobFormatTest, RepeatedSdkEventsAreReportedOnce) {
    host.bannerCallShowing = true;  // a banner that arrives stays on screen and is paid for
    SetUpFormat({"ok0"}, {}, R"("failures": {"duplicate_event_rate": 1})");
    Load();
    RunFor(500);
    if (F().show) Show("p");
    RunFor(7000);
    std::vector<LoggedEvent> paid;
    for (const auto& e : host.events)
        if (e.category == "ADSDK_广告价值") paid.push_back(e);
    if (F().paidPrefix.empty()) {
        EXPECT_TRUE(paid.empty()) << "app-open ads are not subscribed to paid events";
    } else {
        // The duplicate rate of 1 sends the paid event twice, so a size of 1 shows that the second
        // was dropped.
        ASSERT_EQ(paid.size(), 1u);
        EXPECT_EQ(paid[0].action, "ok0");
        // The value is in micros of the currency: 3000 stands for 0.003 USD.
        EXPECT_EQ(paid[0].label, "value_3000 precision_Estimated currency_USD adType_" + F().type);
        EXPECT_TRUE(host.Logged(F().paidPrefix +
                                "received with ad value (in micros):3000, precision: Estimated, "
                                "currency:USD from ad network adapter" +
                                F().type));
    }
    if (F().show) {
        EXPECT_EQ(listenerLog.Outcomes(), Expected({"open", "closed"}, {"open", "reward", "closed"}));
    }
}

// While one full-screen ad is up no other starts; the refused show is answered at once.
TEST_P(AdMobFormatTest, NoSecondFullScreenShowWhileOneIsUp) {
    if (!F().show) GTEST_SKIP() << "banners are put on screen by the helper";
    // Gives the interstitial an ad of its own as the second format. In the interstitial's own
    // instance, SetUpFormat overwrites this list with ok0 and ok1.
    host.config.mAdmobPositionFullIds = Ids({"okf0"});
    host.config.mNgsCtrl = OpenCtrl<AdConfig::NgsCtrl>();
    SetUpFormat({"ok0", "ok1"});
    adapter->LoadNewFullAd();
    Load();
    RunFor(500);
    // The second Load fills a second cache place, so the refused show of the same format has an ad
    // ready. It is turned down because one is up, not for want of an ad.
    Load();
    RunFor(500);
    ClearRecords();
    Show("p");
    RunFor(1000);
    adapter->ShowFullAd("second");
    Show("third");
    // The first ad is still on screen after 1 s, so both closes belong to the refused shows. The
    // third, counted below, is the real one.
    EXPECT_EQ(listenerLog.Count("closed"), 2) << "both refused shows are answered at once";
    RunFor(6000);
    EXPECT_EQ(listenerLog.Count("open"), 1);
    EXPECT_EQ(listenerLog.Count("closed"), 3);
}

// The upper bound is excluded, so 0 to 5 runs rows 0 to 4 and has to equal the number of rows. The
// row names become part of the test names, where GoogleTest allows only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Formats, AdMobFormatTest, ::testing::Range<std::size_t>(0, 5),
                         [](const auto& p) { return std::string(Formats()[p.param].name); });

}  // namespace
}  // namespace AdMobTesting
