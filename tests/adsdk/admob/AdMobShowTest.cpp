/*
 * Runs the AdMob adapter against a simulated ad SDK and checks what reaches the game's listener,
 * the host's analytics and logs, and the adapter's own records. A test puts unit ids and control
 * blocks into the host's config, starts the sandbox with a JSON profile, initialises the adapter,
 * and then loads and shows while RunFor lets simulated time pass. Config has to be set before
 * StartAndInit, and ClearRecords separates what loading produced from what the calls under test
 * produce. The first fixture covers showing; the later ones cover how ResetId rebuilds the record
 * lists and what happens to loaded, in-flight and displayed ads when it does.
 */
#include <stdexcept>

#include <gtest/gtest.h>

#include "platform/ads/BannerView.h"
#include "platform/ads/InterstitialAd.h"
#include "platform/ads/ResponseInfo.h"
#include "tests/adsdk/admob/AdMobTestSupport.h"

namespace AdMobTesting {
namespace {

class AdMobShowTest : public AdMobFixture {
protected:
    // Two interstitial and two rewarded-video units, both loaded.
    void LoadTwoOfEach(const std::string& profileExtra = "") {
        // The adapter builds its record lists from this config when it starts, so ids and open
        // controls must be in place before StartAndInit below.
        host.config.mAdmobPositionFullIds = Ids({"ok0", "ok1"});
        host.config.mAdmobPositionVideoIds = Ids({"okv0", "okv1"});
        host.config.mAdmobPositionRewardFullAdIds = Ids({"okr0"});
        host.config.mNgsCtrl = OpenCtrl<AdConfig::NgsCtrl>();
        host.config.mVideoCtrl = OpenCtrl<AdConfig::VideoCtrl>();
        host.config.mRewardFullCtrl = OpenCtrl<AdConfig::RewardFullCtrl>();
        StartSandbox(Profile(profileExtra));
        StartAndInit();
        // A load call works on one unit at a time, hence the two passes: the first brings in ok0
        // and okv0, the 500 ms let them answer, and the second moves on to ok1 and okv1.
        for (int i = 0; i < 2; ++i) {
            adapter->LoadNewFullAd();
            adapter->LoadNewRewardVideo();
            adapter->LoadNewRewardFull();
            RunFor(500);
        }
        // The last unit of each list is checked, since it loads only after the ones before it had
        // their turn. A failed ASSERT returns from this helper alone, so the calling test still
        // continues.
        ASSERT_TRUE(adapter->mFullIds[1]->IsLoaded());
        ASSERT_TRUE(adapter->mVideoIds[1]->IsLoaded());
        ASSERT_TRUE(adapter->mRewardFullIds[0]->IsLoaded());
        // Load events would otherwise be mixed into the counts; from here on the records hold only
        // what the show causes.
        ClearRecords();
    }
};

TEST_F(AdMobShowTest, InterstitialShowsTheFirstLoadedAndReportsOpenCloseOnce) {
    LoadTwoOfEach(R"("failures": {"duplicate_event_rate": 1})");  // every SDK event arrives twice
    adapter->ShowFullAd("x");
    // Seven seconds cover the open, the close and the reload that follows. The cache count goes 2,
    // then 1 at the close, then 2 after the reload; counting the doubled close twice would end at
    // 1.
    RunFor(7000);
    EXPECT_EQ(adapter->mFullAdName, "x");
    // The whole list is compared, so a second "open" or "closed" from the doubled events fails the
    // test as surely as a missing one.
    EXPECT_EQ(listenerLog.Outcomes(), (std::vector<std::string>{"open", "closed"}));
    EXPECT_EQ(listenerLog.Count("open:ADMOB_FULL:ok0"), 1);
    EXPECT_EQ(host.Count("ADSDK_广告位_显示", "ADMOB_FULL"), 1);
    EXPECT_EQ(host.Count("ADSDK_广告位", "ok0"), 1);
    EXPECT_EQ(host.Count("ADSDK_广告位_FULL", "显示_x"), 1);
    // Showing takes the first loaded record only; unit 1 must stay available for the next show.
    EXPECT_TRUE(adapter->mFullIds[1]->IsLoaded()) << "the other unit stays loaded";
    // Closed once: counted down once, and the reload brought unit 0 back.
    EXPECT_EQ(adapter->mFullAdLoadState->mCurrentCachedCount, 2);
    EXPECT_TRUE(adapter->mFullIds[0]->IsLoaded());
    EXPECT_EQ(listenerLog.mOffMainThread, 0);
}

// Two viewers times two rewarded formats give four runs. Watching to the end gives the reward
// before the close; skipping after 1 s gives the close first and then the cancel. With every SDK
// event doubled, neither answer may be repeated or joined by the other.
TEST_F(AdMobShowTest, RewardedOutcomeIsRewardOrCancelExactlyOnce) {
    struct Case {
        const char* viewer;
        std::vector<std::string> outcomes;
    };
    const std::vector<Case> cases = {
        {R"("viewer": {"watch_to_end": 1, "click": 0, "close_delay_ms": 300})", {"open", "reward", "closed"}},
        {R"("viewer": {"watch_to_end": 0, "click": 0, "skip_after_s": 1, "close_delay_ms": 300})",
         {"open", "closed", "cancel"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.viewer);
        for (const bool interstitial : {false, true}) {
            // GoogleTest builds one fixture object per test, so the loop has to renew it by hand.
            // The adapter pointer and the host are reset as well, or the records of the previous
            // run would be counted in this one.
            TearDown();
            SetUp();
            adapter = nullptr;
            host = FakeHost{};
            // Both pieces are bare JSON members without braces, so the comma that joins them is
            // part of the second piece.
            LoadTwoOfEach(std::string(c.viewer) + R"(, "failures": {"duplicate_event_rate": 1})");
            if (interstitial) adapter->ShowRewardFull("gift");
            else adapter->ShowRewardVideo("revive");
            // Long enough for the slower viewer, who sits through 5 s of video before the 300 ms
            // close delay.
            RunFor(8000);
            EXPECT_EQ(listenerLog.Outcomes(), c.outcomes)
                << (interstitial ? "rewarded interstitial" : "rewarded video");
        }
    }
}

// With a failure rate of 1 no show ever starts, yet the game must still get an answer. The formats
// differ afterwards: the interstitial stays loaded for another try, while the rewarded video
// leaves the cache.
TEST_F(AdMobShowTest, ShowThatCannotStartAnswersWithACloseAndNoReward) {
    LoadTwoOfEach(R"("failures": {"show_failure_rate": 1})");
    adapter->ShowFullAd("a");
    RunFor(500);
    EXPECT_EQ(listenerLog.Outcomes(), (std::vector<std::string>{"closed"}));
    EXPECT_TRUE(adapter->mFullIds[0]->IsLoaded()) << "an interstitial that failed to show stays loaded";
    // The rewarded answer is compared as a complete list, so the interstitial's "closed" has to go
    // first.
    listenerLog.mCalls.clear();
    adapter->ShowRewardVideo("b");
    RunFor(500);
    EXPECT_EQ(listenerLog.Outcomes(), (std::vector<std::string>{"closed", "cancel"}));
    // rfind with start position 0 can match only at the beginning, which makes this a prefix test;
    // the error text after the comma is left open.
    EXPECT_TRUE(std::any_of(host.logs.begin(), host.logs.end(),
                            [](const std::string& l) { return l.rfind("显示Video AD失败, ", 0) == 0; }));
    // Two videos were loaded and one failed to show, so one remains.
    EXPECT_EQ(adapter->mVideoAdLoadState->mCurrentCachedCount, 1) << "the ad that failed to show left the cache";
}

// A show call that cannot start (here: a record without an ad object) is answered at once; the
// rewarded formats also say "no reward", or the game's rewarded callback would wait for ever.
TEST_F(AdMobShowTest, ShowCallThatThrowsAnswersCloseAndForRewardedACancel) {
    // No ids are configured here, so the adapter has no loaded units of its own; the records used
    // below are made by hand.
    StartSandbox(Profile());
    StartAndInit();
    // The fresh record has no ad object, so the show fails inside the call. No RunFor stands
    // between the call and the check: the answer has to be given before the call returns.
    adapter->ShowFullAd(std::make_shared<AdmobFullClazzAd>(), "f");
    EXPECT_EQ(listenerLog.Outcomes(), (std::vector<std::string>{"closed"}));
    listenerLog.mCalls.clear();
    adapter->ShowRewardVideo(std::make_shared<AdmobVideoClazzAd>(), "v");
    EXPECT_EQ(listenerLog.Outcomes(), (std::vector<std::string>{"closed", "cancel"}));
    listenerLog.mCalls.clear();
    adapter->ShowRewardFull(std::make_shared<AdmobRewardFullClazzAd>(), "r");
    EXPECT_EQ(listenerLog.Outcomes(), (std::vector<std::string>{"closed", "cancel"}));
}

// The loaders run every second; with room in the cache (adMaxCacheCount above the number of
// units) a unit whose ad is on screen must not be requested again: the new load would replace
// the ad on screen, which then leaves without its close, and the game waits for ever.
TEST_F(AdMobShowTest, AUnitWhoseAdIsOnScreenIsNotReloadedUntilItCloses) {
    // Each case pairs the show call with the load call of the same format. The lambdas capture
    // nothing, so they convert to plain function pointers.
    struct Case {
        const char* name;
        void (*show)(AdMobAd&);
        void (*load)(AdMobAd&);
        std::vector<std::string> outcomes;
    };
    const std::vector<Case> cases = {
        {"rewarded video",
         [](AdMobAd& a) { a.ShowRewardVideo("revive"); },
         [](AdMobAd& a) { a.LoadNewRewardVideo(); },
         {"open", "reward", "closed"}},
        {"rewarded interstitial",
         [](AdMobAd& a) { a.ShowRewardFull("gift"); },
         [](AdMobAd& a) { a.LoadNewRewardFull(); },
         {"open", "reward", "closed"}},
        {"interstitial",
         [](AdMobAd& a) { a.ShowFullAd("end"); },
         [](AdMobAd& a) { a.LoadNewFullAd(); },
         {"open", "closed"}},
        {"app open",
         [](AdMobAd& a) { a.ShowOpenAd("start"); },
         [](AdMobAd& a) { a.LoadNewOpen(); },
         {"open", "closed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every format starts from a new adapter and empty records, so requests of one case cannot
        // be counted in the next.
        Restart();
        // One unit per format: if the loader asks for anything while the ad is showing, it can
        // only be the unit on screen.
        host.config.mAdmobPositionFullIds = Ids({"ok0"});
        host.config.mAdmobPositionVideoIds = Ids({"okv0"});
        host.config.mAdmobPositionRewardFullAdIds = Ids({"okr0"});
        host.config.mAdmobPositionOpenAdIds = Ids({"oko0"});
        host.config.mNgsCtrl = OpenCtrl<AdConfig::NgsCtrl>();
        host.config.mVideoCtrl = OpenCtrl<AdConfig::VideoCtrl>();
        host.config.mRewardFullCtrl = OpenCtrl<AdConfig::RewardFullCtrl>();
        host.config.mOpenAdsCtrl = OpenCtrl<AdConfig::OpenAdsCtrl>();
        StartSandbox(Profile());
        StartAndInit();
        // The first load is finished and its request cleared away before the show, so the request
        // count at the end covers only the time from the show onwards.
        c.load(*adapter);
        RunFor(500);
        ClearRecords();
        c.show(*adapter);
        // 5 s of video and the close after 300 ms, with the loader's call every second.
        for (int second = 0; second < 7; ++second) {
            // For a rewarded video the close comes about 5.3 s in. The calls at 0 to 5 s therefore
            // meet the ad on screen, and the one at 6 s meets a unit that the close has already
            // had reloaded, so none of them may add a request.
            c.load(*adapter);
            RunFor(1000);
        }
        EXPECT_EQ(listenerLog.Outcomes(), c.outcomes);
        // The one request after the showing is the reload the close starts.
        EXPECT_EQ(host.Requests().size(), 1u);
    }
}

// No load call is made, so neither format has anything to show. Unlike a show that fails, this one
// is silent: no listener call, no event, and the placement name "v" is not taken over.
TEST_F(AdMobShowTest, NothingLoadedShowsNothing) {
    host.config.mAdmobPositionVideoIds = Ids({"fail0"});
    StartSandbox(Profile());
    StartAndInit();
    ClearRecords();
    adapter->ShowRewardVideo("v");
    adapter->ShowFullAd("f");
    RunFor(500);
    EXPECT_TRUE(listenerLog.mCalls.empty());
    EXPECT_TRUE(host.events.empty());
    EXPECT_EQ(adapter->mVideoAdName, "");
}

// One interstitial showing must produce exactly one paid event, with the unit id as action and all
// details packed into the label.
TEST_F(AdMobShowTest, PaidEventsReachAnalyticsWithValuePrecisionCurrencyAndType) {
    LoadTwoOfEach();
    adapter->ShowFullAd("x");
    RunFor(7000);
    std::vector<LoggedEvent> paid;
    for (const auto& e : host.events)
        if (e.category == "ADSDK_广告价值") paid.push_back(e);
    // A fatal check, because paid[0] is read straight after it.
    ASSERT_EQ(paid.size(), 1u);
    EXPECT_EQ(paid[0].action, "ok0");
    // The value is passed on in micros, not converted: 3000 stands for 0.003 USD.
    EXPECT_EQ(paid[0].label, "value_3000 precision_Estimated currency_USD adType_ADMOB_FULL");
    EXPECT_TRUE(
        host.Logged("全屏价值:received with ad value (in micros):3000, precision: Estimated, "
                    "currency:USD from ad network adapterADMOB_FULL"));
}

// An exception thrown by a listener must not escape the SDK callback or leave the unit half-way.
// It is reported with its message and the handler's name, and the load counts as not having
// happened.
TEST_F(AdMobShowTest, ListenerFailureGoesToTheCrashReporterAndLeavesTheRecordIdle) {
    host.config.mAdmobPositionFullIds = Ids({"ok0"});
    host.config.mNgsCtrl = OpenCtrl<AdConfig::NgsCtrl>();
    StartSandbox(Profile());
    StartAndInit();
    // This handler is added to those already subscribed and throws while the adapter is still
    // working through its loaded callback.
    stateListener->OnAdLoaded += [](const AdStateListener&, const AdEventArgs&) { throw std::runtime_error("boom"); };
    adapter->LoadNewFullAd();
    RunFor(500);
    ASSERT_EQ(crashReports->size(), 1u);
    EXPECT_EQ(crashReports->at(0).message, "boom");
    EXPECT_EQ(crashReports->at(0).where, "AdMobAd.OnFullLoaded");
    // Both the record and the format's load state must be released. Were either still marked as
    // requesting, the unit would look busy although no answer is outstanding.
    EXPECT_FALSE(adapter->mFullIds[0]->IsLoaded());
    EXPECT_FALSE(adapter->mFullIds[0]->IsRequesting());
    EXPECT_FALSE(adapter->mFullAdLoadState->mRequesting);
}

// The ad type combines the format asked for with the network found in the adapter's class name. A
// name with neither network in it, an empty name and a missing response all fall back to the AdMob
// type.
TEST_F(AdMobShowTest, GetAdTypeFollowsTheServingAdapter) {
    AdMobAd ad;
    struct Case {
        const char* className;
        AdFormat format;
        AdType expected;
    };
    const std::vector<Case> cases = {
        {"com.FaceBook.UnityAdapter", AdFormat::Full, AdType::FacebookFull},  // facebook wins, any case
        {"x.unity.Adapter", AdFormat::Banner, AdType::UnityBanner},
        {"x.unity.Adapter", AdFormat::Video, AdType::UnityRewardVideo},
        {"sandbox.ads.SandboxAdapter", AdFormat::OpenAd, AdType::AdmobOpenAd},
        {"", AdFormat::RewardFull, AdType::AdmobRewardFull},
        {"facebook", AdFormat::RewardFull, AdType::FacebookRewardFull},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ad.GetAdType(SandboxAds::ResponseInfo(c.className, "r"), c.format), c.expected) << c.className;
    EXPECT_EQ(ad.GetAdType(std::nullopt, AdFormat::Full), AdType::AdmobFull);
    // 99 is no known format, so there is no type to return and the call throws instead of falling
    // back. The cast to void marks the result as deliberately dropped.
    EXPECT_THROW((void)ad.GetAdType(std::nullopt, AdFormat(99)), std::out_of_range);
}

// ---- lists ----------------------------------------------------------------------------------

class AdMobListsTest : public AdMobFixture {};

// ResetId decides record by record, matching on place and id together. Loaded ok0 and in-flight
// slow1 are kept as the same objects, while fail2, never requested, is replaced by a new record.
TEST_F(AdMobListsTest, ResetIdKeepsLoadedAndInFlightRecordsAndRenewsIdleOnes) {
    host.config.mAdmobPositionFullIds = Ids({"ok0", "slow1", "fail2"});
    host.config.mNgsCtrl = OpenCtrl<AdConfig::NgsCtrl>();
    StartSandbox(Profile());
    StartAndInit();
    adapter->LoadNewFullAd();
    RunFor(500);               // ok0 loaded
    adapter->LoadNewFullAd();  // slow1 in flight
    // The copied vector shares ownership of the old records. That keeps the replaced one alive, so
    // its address cannot be reused and the pointer comparisons below are reliable.
    auto before = adapter->mFullIds;
    adapter->ResetId(host.config);
    ASSERT_EQ(adapter->mFullIds.size(), 3u);
    EXPECT_EQ(adapter->mFullIds[0], before[0]);
    EXPECT_EQ(adapter->mFullIds[1], before[1]);
    EXPECT_NE(adapter->mFullIds[2], before[2]);
    // Keeping a record is logged with its position, index and id.
    EXPECT_TRUE(host.Logged("Reuse Full Ad, position=0, index=0, id=ok0"));

    // ok0 moves to place 1: both places get new idle records; the loaded ad that lost its place
    // can never be shown, so it leaves the cache (which would otherwise stay full for good).
    host.config.mAdmobPositionFullIds = Ids({"new0", "ok0"});
    adapter->ResetId(host.config);
    ASSERT_EQ(adapter->mFullIds.size(), 2u);
    EXPECT_FALSE(adapter->mFullIds[1]->IsLoaded());
    // ok0 was the only cached ad, so the count goes from 1 to 0.
    EXPECT_EQ(adapter->mFullAdLoadState->mCurrentCachedCount, 0);
    EXPECT_FALSE(adapter->IsFullAdLoaded());
}

TEST_F(AdMobListsTest, NewIdsAreFollowedAndADroppedInFlightRecordComesBackWhenItLoads) {
    host.config.mAdmobPositionFullIds = Ids({"late0"});
    host.config.mNgsCtrl = OpenCtrl<AdConfig::NgsCtrl>();
    StartSandbox(Profile());
    StartAndInit();
    adapter->LoadNewFullAd();  // late0 answers after 1.5 s
    RunFor(200);
    // This copy lets the test recognise the same object when it returns to the list.
    auto dropped = adapter->mFullIds[0];
    host.config.mAdmobPositionFullIds = Ids({"ok-new"});
    adapter->ResetId(host.config);
    // A rebuild registers its new ids with the host, just as the first build does.
    EXPECT_EQ(host.firstLoadRegistered.back(), "ok-new");
    // 200 ms have passed already, so at 2.2 s in total late0 has answered. Its record is added
    // behind ok-new and not put back in its old place.
    RunFor(2000);
    ASSERT_EQ(adapter->mFullIds.size(), 2u);
    EXPECT_EQ(adapter->mFullIds[1], dropped);
    EXPECT_TRUE(dropped->IsLoaded());
    host.events.clear();
    adapter->LoadNewFullAd();
    // The returned record is already loaded, so the next load call asks only for the new unit.
    EXPECT_EQ(host.Requests(), (std::vector<std::string>{"ok-new"}));
}

struct DroppedInFlightCase {
    const char* name;
    const char* id;       // "fail0" fails after 100 ms, "slow0" stays in flight
    bool destroyAdapter;  // how it ends: the adapter goes, or the load answers
};

class AdMobDroppedInFlightTest : public AdMobFixture, public ::testing::WithParamInterface<DroppedInFlightCase> {};

// A record dropped by a rebuild while in flight is kept only by its own request; it and its ad
// must go once nothing can bring it back: when its load fails, or when the adapter goes.
TEST_P(AdMobDroppedInFlightTest, RecordAndAdAreFreed) {
    host.config.mAdmobPositionFullIds = Ids({GetParam().id});
    host.config.mNgsCtrl = OpenCtrl<AdConfig::NgsCtrl>();
    StartSandbox(Profile());
    StartAndInit();
    adapter->LoadNewFullAd();
    // Weak pointers watch the record and its ad without owning them; a shared copy in the test
    // would keep both alive and expired() could never become true.
    std::weak_ptr<AdmobFullClazzAd> record = adapter->mFullIds[0];
    std::weak_ptr<SandboxAds::InterstitialAd> ad = adapter->mFullIds[0]->mFullAd;
    host.config.mAdmobPositionFullIds = Ids({"ok-new"});
    // The id at place 0 changes while the request is running, so the list lets go of the record.
    adapter->ResetId(host.config);
    ASSERT_FALSE(record.expired());  // still in flight
    // Either the engine reset ends the adapter with slow0 still unanswered, or 300 ms pass and
    // fail0 has failed after 100 ms. Both must release the last owner.
    if (GetParam().destroyAdapter) Engine::ResetForTests();
    else RunFor(300);
    EXPECT_TRUE(record.expired());
    EXPECT_TRUE(ad.expired());
}

// The case name becomes the end of the test name, where GoogleTest accepts only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Endings, AdMobDroppedInFlightTest,
                         ::testing::Values(DroppedInFlightCase{"loadFails", "fail0", false},
                                           DroppedInFlightCase{"adapterGoes", "slow0", true}),
                         [](const auto& p) { return std::string(p.param.name); });

// The video list is empty and the interstitial list was never set. Both controls are open, so it
// is the lack of units alone that keeps the load calls from producing an event.
TEST_F(AdMobListsTest, EmptyOrMissingListGivesAFormatThatNeverLoads) {
    host.config.mAdmobPositionVideoIds = Ids({});
    host.config.mVideoCtrl = OpenCtrl<AdConfig::VideoCtrl>();
    host.config.mNgsCtrl = OpenCtrl<AdConfig::NgsCtrl>();
    StartSandbox(Profile());
    StartAndInit();
    ClearRecords();
    adapter->LoadNewRewardVideo();
    adapter->LoadNewFullAd();
    EXPECT_TRUE(host.events.empty());
}

TEST_F(AdMobListsTest, IdleBannerOnScreenIsNeitherDestroyedNorKept) {
    host.config.mAdmobPositionBannerIds = Ids({"ok0"});
    host.config.mBannerCtrl = OpenCtrl<AdConfig::BannerCtrl>();
    StartSandbox(Profile());
    StartAndInit();
    adapter->LoadNewBanner();
    RunFor(500);
    auto shown = adapter->GetLoadedAdmobBannerClazzAd();
    ASSERT_TRUE(shown);
    adapter->LoadNewBannerWhenBannerShow(shown);  // taken for display, requested again
    RunFor(500);
    // The state is forced by hand to get a record that is idle and on screen at once. Idle means
    // the rebuild replaces it although its id is unchanged; showing means its view must be left
    // alone.
    shown->SetState(AdUnitState::Idle);
    shown->mIsShowing = true;
    // The view is held separately, so it can still be asked after the rebuild has dropped the
    // record.
    auto view = shown->mBannerView;
    adapter->ResetId(host.config);
    EXPECT_NE(adapter->mBannerIds[0], shown);
    EXPECT_FALSE(view->IsDestroyed());
}

// The helper displays a copy of a banner record and sends the record back to the waterfall. A
// rebuild then finds that record idle: the banner on screen must stay, and its events (a click)
// must still reach the game, whatever the new list says.
TEST_F(AdMobListsTest, BannerOnScreenSurvivesARebuildAndKeepsReporting) {
    // The rebuild is tried with the same id and with a different one, since the banner on screen
    // must survive in both.
    for (const std::vector<std::string>& ids : {std::vector<std::string>{"ok0"}, std::vector<std::string>{"ok-new"}}) {
        SCOPED_TRACE(ids.front());
        Restart();
        host.config.mAdmobPositionBannerIds = Ids({"ok0"});
        host.config.mBannerCtrl = OpenCtrl<AdConfig::BannerCtrl>();
        host.bannerCallShowing = true;  // the banner arrives visible
        StartSandbox(Profile());
        StartAndInit();
        adapter->LoadNewBanner();
        RunFor(500);
        auto record = adapter->GetLoadedAdmobBannerClazzAd();
        ASSERT_TRUE(record);
        // The copy is what the game displays. It keeps its hold on the view when the original
        // record is sent back and becomes idle.
        auto shown = record->Clone();
        shown->mIsShowing = true;
        android->networkAvailable = false;  // the record stays idle after it goes back
        adapter->LoadNewBannerWhenBannerShow(record);
        ASSERT_EQ(record->State(), AdUnitState::Idle);
        auto view = shown->mBannerView;
        host.config.mAdmobPositionBannerIds = Ids(ids);
        adapter->ResetId(host.config);
        EXPECT_FALSE(view->IsDestroyed());
        EXPECT_TRUE(view->IsVisible());
        ClearRecords();
        // The click enters through the SDK by the view's handle. It must be reported under ok0,
        // the unit the banner came from, even when the list now holds ok-new.
        SandboxAds::Sandbox::ClickBanner(view->Handle());
        RunFor(200);
        EXPECT_EQ(listenerLog.Count("click:ADMOB_BANNER:ok0"), 1);
    }
}

// Being loaded is not enough to be handed out: the first record has no view to display, so the
// lookup passes over it to the second. An empty list gives a null pointer.
TEST_F(AdMobListsTest, LoadedBannerLookupSkipsRecordsWithoutAView) {
    AdMobAd ad;
    auto a = std::make_shared<AdmobBannerClazzAd>();
    a->SetState(AdUnitState::Loaded);
    auto b = std::make_shared<AdmobBannerClazzAd>();
    b->SetState(AdUnitState::Loaded);
    b->mBannerView = SandboxAds::BannerView::Create("b", SandboxAds::AdSize::Banner, SandboxAds::AdPosition::Top);
    ad.mBannerIds = {a, b};
    EXPECT_EQ(ad.GetLoadedAdmobBannerClazzAd(), b);
    ad.mBannerIds.clear();
    EXPECT_EQ(ad.GetLoadedAdmobBannerClazzAd(), nullptr);
}

// The lower position comes first, and equal positions are settled by the earlier load time: at
// position 1 each, a load time below 5 sorts before 5. Another class or a null pointer compares as
// 0, so it has no order at all.
TEST_F(AdMobListsTest, CompareOrdersByPositionThenLoadTimeAndOnlyWithinAClass) {
    AdmobFullClazzAd a, b;
    AdmobBannerClazzAd banner;
    a.mPosition = 1;
    EXPECT_EQ(a.CompareTo(&b), 1);
    EXPECT_EQ(b.CompareTo(&a), -1);
    b.mPosition = 1;
    b.mLoadedTime = 5;
    EXPECT_EQ(a.CompareTo(&b), -1);
    EXPECT_EQ(a.CompareTo(&banner), 0);
    EXPECT_EQ(a.CompareTo(nullptr), 0);
    // The source record is gone when the lambda returns, so the clone has to stand on its own. It
    // takes over the id and the showing flag, but its load time starts again at 0 instead of 9.
    auto clone = [] {
        AdmobBannerClazzAd r;
        r.mId = "x";
        r.SetState(AdUnitState::Loaded);
        r.mLoadedTime = 9;
        r.mIsShowing = true;
        return r.Clone();
    }();
    EXPECT_EQ(clone->mId, "x");
    EXPECT_TRUE(clone->mIsShowing);
    EXPECT_EQ(clone->mLoadedTime, 0);
}

}  // namespace
}  // namespace AdMobTesting
