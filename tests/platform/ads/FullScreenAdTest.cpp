/*
 * Drives the full-screen ad formats through load, show, reward and close, and checks which events
 * are raised and in what order. The fixture loads an ad by format, records its events in a shared
 * log and shows it, which lets the parameterised suites run one scenario over several formats or
 * injected faults. Loads are answered and showings end while a test steps time with RunFor or
 * Sandbox::Step. The usual order is to start with a profile, load, step past the latency, show,
 * and step past the countdown. Several tests also check who keeps an ad or its callback alive.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "platform/ads/AppOpenAd.h"
#include "platform/ads/InterstitialAd.h"
#include "tests/platform/ads/AdsTestSupport.h"

namespace SandboxAds::Testing {
namespace {

using Events = std::vector<std::string>;

class FullScreenAdTest : public SteppedSandboxTest {
protected:
    // Creates an ad of the format with its events recorded; the rewarded interstitial is loaded
    // through its static Load, the others with LoadAd.
    std::shared_ptr<FullScreenAd> Load(AdFormat format, const std::string& id) {
        // The formats differ in what the caller gets back. Interstitial, app open and rewarded ads
        // are returned still loading, so the caller has to step time before showing them. The
        // rewarded interstitial exists only once its load is answered, so that branch steps time
        // itself and returns null when nothing filled.
        switch (format) {
            case AdFormat::Interstitial: return LoadStandard(InterstitialAd::Create(id));
            case AdFormat::AppOpen: return LoadStandard(AppOpenAd::Create(id, ScreenOrientation::Landscape));
            case AdFormat::Rewarded: {
                auto ad = RewardedAd::Create(id);
                // Recorded through its own type and not through LoadStandard: the reward of this
                // format has to reach the log from here, since Show logs a reward only for the
                // rewarded interstitial.
                log_.Record(*ad);
                ad->LoadAd(AdRequest());
                return ad;
            }
            case AdFormat::RewardedInterstitial: {
                // Captured strongly: the SDK lets go of the callback after its answer, so the
                // loaded ad held in the slot does not end up owning itself.
                auto holder = std::make_shared<std::shared_ptr<RewardedInterstitialAd>>();
                // The answer comes during RunFor, after this call has returned, so the ad travels
                // out through the shared slot. Here "loaded" is logged by hand, because the ad can
                // be recorded only after it has arrived.
                RewardedInterstitialAd::Load(id, AdRequest(), [this, holder](auto ad, std::optional<AdError> error) {
                    if (!ad) {
                        log_.Add("failed_to_load:" + std::to_string(error->GetCode()));
                        return;
                    }
                    log_.Add("loaded");
                    log_.Record(*ad);
                    *holder = ad;
                });
                RunFor(200);
                return *holder;
            }
            case AdFormat::Banner: break;
        }
        // A banner is not a full-screen ad, so it yields null, as does a value outside the enum.
        return nullptr;
    }
    // Events are recorded before LoadAd, so that the answer to the load cannot be missed.
    std::shared_ptr<FullScreenAd> LoadStandard(std::shared_ptr<StandardFullScreenAd> ad) {
        log_.Record(*ad);
        ad->LoadAd(AdRequest());
        return ad;
    }
    // Picks the call by the ad's real type, because only the rewarded interstitial takes its
    // reward callback at Show. A null ad matches neither cast and nothing happens.
    void Show(const std::shared_ptr<FullScreenAd>& ad) {
        if (auto standard = std::dynamic_pointer_cast<StandardFullScreenAd>(ad)) standard->Show();
        else if (auto ri = std::dynamic_pointer_cast<RewardedInterstitialAd>(ad))
            ri->Show([this](const Reward& r) { log_.Add("reward:" + r.type); });
    }

    EventLog log_;
};

// One format with the complete log expected from a load, a showing watched to the end and its
// close.
struct OrderCase {
    AdFormat format;
    Events expected;
};

class EventOrderTest : public FullScreenAdTest, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(EventOrderTest, WatchedToTheEnd) {
    const OrderCase& c = GetParam();
    Start(CertainProfile());
    auto ad = Load(c.format, "sandbox/x/1");
    // Needed by the formats that Load returns unanswered; for the rewarded interstitial it only
    // lets 200 ms more pass.
    RunFor(200);
    ASSERT_TRUE(ad && ad->IsLoaded());
    Show(ad);
    const auto showing = Sandbox::ShowingFullScreenAd();
    ASSERT_TRUE(showing);
    EXPECT_EQ(showing->format, c.format);
    EXPECT_EQ(showing->countdownSeconds, 5.0);
    EXPECT_EQ(showing->reward.has_value(), IsRewardedFormat(c.format));
    EXPECT_EQ(headless_->CurrentFullScreenAd()->adUnitId, "sandbox/x/1");
    // Covers the 5 s countdown and the short delay before the viewer closes the ad.
    RunFor(6000);
    EXPECT_EQ(log_.Events(), c.expected);
    EXPECT_FALSE(Sandbox::ShowingFullScreenAd());
    EXPECT_FALSE(headless_->CurrentFullScreenAd());
    EXPECT_EQ(ad->GetState(), FullScreenAd::State::Shown);
}

// Both rewarded formats get the reward before the close, so a handler of the close can already
// rely on it. The last argument names each case after its format's key.
INSTANTIATE_TEST_SUITE_P(
    Formats, EventOrderTest,
    ::testing::Values(OrderCase{AdFormat::Interstitial, {"loaded", "opened", "impression", "paid", "closed"}},
                      OrderCase{AdFormat::AppOpen, {"loaded", "opened", "impression", "paid", "closed"}},
                      OrderCase{AdFormat::Rewarded,
                                {"loaded", "opened", "impression", "paid", "reward:coins", "closed"}},
                      OrderCase{AdFormat::RewardedInterstitial,
                                {"loaded", "opened", "impression", "paid", "reward:coins", "closed"}}),
    [](const auto& p) { return std::string(AdFormatKey(p.param.format)); });

TEST_F(FullScreenAdTest, LatencyIsMeasuredOnTheMonotonicClock) {
    Start(CertainProfile(R"("latency_ms": 500)"));
    auto ad = InterstitialAd::Create("i");
    log_.Record(*ad);
    // Step takes an absolute monotonic time, so the start is read before the load. 499 ms later
    // the request is still open; the answer comes at 500 exactly.
    const std::int64_t t0 = Clock::Get().MonotonicMillis();
    ad->LoadAd(AdRequest());
    Sandbox::Step(t0 + 499);
    EXPECT_TRUE(log_.Events().empty());
    EXPECT_EQ(ad->GetState(), FullScreenAd::State::Loading);
    Sandbox::Step(t0 + 500);
    EXPECT_EQ(log_.Events(), Events{"loaded"});
}

// The device clock set back by hours (or forward) while a load and a showing are under way
// neither delays nor hurries them: the sandbox times its events on the monotonic clock.
TEST_F(FullScreenAdTest, DeviceClockMovedByHoursChangesNoTiming) {
    Start(CertainProfile(R"("latency_ms": 500)"));  // closed 5 s + 300 ms after the show
    auto ad = InterstitialAd::Create("i");
    log_.Record(*ad);
    ad->LoadAd(AdRequest());
    Clock& clock = Clock::Get();
    clock.SetWallClock(clock.Now() - std::chrono::hours(3));
    RunFor(500);
    EXPECT_EQ(log_.Events(), Events{"loaded"});
    ad->Show();
    clock.SetWallClock(clock.Now() + std::chrono::hours(5));
    // With the wall clock now hours ahead, this frame would close the ad at once if the showing
    // were timed by that clock.
    Sandbox::OnFrame();
    EXPECT_EQ(ad->GetState(), FullScreenAd::State::Showing);
    clock.SetWallClock(clock.Now() - std::chrono::hours(7));
    // Stops 50 ms short of the close at 5000 + 300 = 5300 ms. The next 50 ms reach it exactly,
    // although the wall clock has moved by -3, +5 and -7 hours in between.
    RunFor(5250);
    EXPECT_EQ(ad->GetState(), FullScreenAd::State::Showing);
    RunFor(50);
    EXPECT_EQ(ad->GetState(), FullScreenAd::State::Shown);
}

// Loads n interstitials and reports which filled, in request order.
std::vector<bool> FillPattern(int n) {
    std::vector<std::shared_ptr<InterstitialAd>> ads;
    for (int i = 0; i < n; ++i) {
        ads.push_back(InterstitialAd::Create("i"));
        ads.back()->LoadAd(AdRequest());
    }
    // The requests are all pending together, so this one step has to cover the longest latency in
    // the profile, 1000 ms for the caller below. The check in the loop catches a request left
    // unanswered.
    Sandbox::Step(Clock::Get().MonotonicMillis() + 1000);
    std::vector<bool> filled;
    for (const auto& ad : ads) {
        EXPECT_NE(ad->GetState(), FullScreenAd::State::Loading);
        filled.push_back(ad->IsLoaded());
    }
    return filled;
}

TEST_F(FullScreenAdTest, FillRateFollowsTheProfileAndTheSeedRepeatsARun) {
    const std::string profile = CertainProfile(R"("fill_rate": 0.3, "latency_ms": [0, 1000])");
    Start(profile, 11);
    const std::vector<bool> first = FillPattern(400);
    // The expected count is 400 x 0.3 = 120. One standard deviation is about 9, so the bounds of
    // 80 and 160 lie more than four away on each side.
    const auto filled = std::count(first.begin(), first.end(), true);
    EXPECT_GT(filled, 80);
    EXPECT_LT(filled, 160);
    // Starting again with the same seed begins the random sequence anew, so latencies and fills
    // repeat and the pattern is equal. Another seed has to give another pattern, or the seed would
    // have no effect.
    Start(profile, 11);
    EXPECT_EQ(FillPattern(400), first);
    Start(profile, 12);
    EXPECT_NE(FillPattern(400), first);
}

TEST_F(FullScreenAdTest, PaidEventCarriesTheProfilesRevenueAndAdapter) {
    Start(CertainProfile(R"("ecpm": 4.5, "precision": "Precise", "currency": "EUR",
                            "adapters": {"sandbox.mediation.UnityAdsAdapter": 1})"));
    auto ad = InterstitialAd::Create("i");
    // Empty until the paid event comes, which tells a missing event from one with a value of zero.
    std::optional<AdValue> value;
    ad->OnPaidEvent += [&](const AdValueEventArgs& args) { value = args.adValue; };
    ad->LoadAd(AdRequest());
    RunFor(200);
    // The response info is there once the ad has loaded, before any showing.
    ASSERT_TRUE(ad->GetResponseInfo());
    EXPECT_EQ(ad->GetResponseInfo()->GetMediationAdapterClassName(), "sandbox.mediation.UnityAdsAdapter");
    EXPECT_EQ(ad->GetResponseInfo()->GetResponseId().size(), 16u);
    ad->Show();
    RunFor(100);
    ASSERT_TRUE(value);
    EXPECT_EQ(value->Value(), 4500);  // 4.5 per mille = 0.0045 EUR = 4500 micros
    EXPECT_EQ(value->Precision(), AdValue::PrecisionType::Precise);
    EXPECT_EQ(value->CurrencyCode(), "EUR");
}

TEST_F(FullScreenAdTest, NoFillReportsTheProfilesError) {
    // A whole profile instead of the certain one: a fill rate of 0 makes the request fail, and the
    // only listed error is the one to be reported.
    Start(R"({"defaults": {"fill_rate": 0, "latency_ms": 10,
                            "errors": [{"code": 3, "message": "No fill.", "domain": "sandbox.ads"}]}})");
    auto ad = RewardedAd::Create("sandbox/rewarded/1");
    std::optional<AdError> error;
    ad->OnAdFailedToLoad += [&](const AdError& e) { error = e; };
    ad->LoadAd(AdRequest());
    RunFor(100);
    ASSERT_TRUE(error);
    EXPECT_EQ(*error, AdError(3, "No fill.", "sandbox.ads"));
    EXPECT_FALSE(ad->IsLoaded());
    // A failed request has response info too, but no adapter served it, so the class name is
    // empty.
    ASSERT_TRUE(ad->GetResponseInfo());
    EXPECT_EQ(ad->GetResponseInfo()->GetMediationAdapterClassName(), "");
    // A failed ad may be loaded again.
    ad->LoadAd(AdRequest());
    EXPECT_EQ(ad->GetState(), FullScreenAd::State::Loading);
}

TEST_F(FullScreenAdTest, ShowRefusals) {
    Start(CertainProfile());
    auto notLoaded = InterstitialAd::Create("a");
    log_.Record(*notLoaded);
    // A show before any load is refused with code 5, and the refusal arrives as an event, not as a
    // result of the call.
    notLoaded->Show();
    RunFor(50);
    EXPECT_EQ(log_.Events(), Events{"failed_to_show:5"});

    // Each ad gets its own log so that the refusals can be told apart. The logs are declared
    // before the ads, so they are still there while the ads are being released.
    EventLog first;
    EventLog second;
    auto a = InterstitialAd::Create("a");
    auto b = InterstitialAd::Create("b");
    first.Record(*a);
    second.Record(*b);
    a->LoadAd(AdRequest());
    b->LoadAd(AdRequest());
    RunFor(200);
    a->Show();
    a->Show();  // twice while up
    b->Show();  // another ad is up
    RunFor(6000);
    a->Show();  // after it closed
    RunFor(50);
    // The second Show is refused with code 4 while the first showing goes on undisturbed to its
    // close. The Show after the close gets code 4 as well, because an ad can be shown once.
    EXPECT_EQ(first.Events(),
              (Events{"loaded", "opened", "impression", "paid", "failed_to_show:4", "closed", "failed_to_show:4"}));
    EXPECT_EQ(second.Events(), (Events{"loaded", "failed_to_show:6"}));
    EXPECT_TRUE(b->IsLoaded());  // refused, not spent
}

TEST_F(FullScreenAdTest, DestroyEndsEverything) {
    Start(CertainProfile());
    auto loading = InterstitialAd::Create("a");
    log_.Record(*loading);
    loading->LoadAd(AdRequest());
    // Destroyed with its request still open: the answer must never reach the log, and the later
    // LoadAd must not start a new request.
    loading->Destroy();
    auto showing = RewardedAd::Create("b");
    EventLog showingLog;
    showingLog.Record(*showing);
    showing->LoadAd(AdRequest());
    RunFor(200);
    showing->Show();
    RunFor(50);
    // Destroy silences an ad that is up: its log stops at "paid" with neither reward nor close.
    // Dropping the last owner is different, as DroppedWhileShowingTest checks, and does raise the
    // close.
    showing->Destroy();
    EXPECT_FALSE(Sandbox::ShowingFullScreenAd());
    EXPECT_FALSE(headless_->CurrentFullScreenAd());
    showing->Show();
    loading->LoadAd(AdRequest());
    // Far longer than the 5 s countdown, so an event still waiting for either ad would show up
    // here.
    RunFor(20000);
    EXPECT_TRUE(log_.Events().empty());
    EXPECT_EQ(showingLog.Events(), (Events{"loaded", "opened", "impression", "paid"}));
    // One begin and one end prove that the presenter was told to take the ad down, and that Show
    // after Destroy did not put it up again.
    EXPECT_EQ(headless_->Journal(), (Events{"begin rewarded b", "end rewarded b"}));
}

class DroppedWhileShowingTest : public FullScreenAdTest, public ::testing::WithParamInterface<AdFormat> {};

// The last owner lets go of an ad that is up (its slot was given a new ad): the showing still
// ends with its close, so whoever waits for the end of the showing hears it.
TEST_P(DroppedWhileShowingTest, TheShowingEndsWithAClose) {
    Start(CertainProfile());
    auto ad = Load(GetParam(), "sandbox/x/1");
    RunFor(200);
    ASSERT_TRUE(ad && ad->IsLoaded());
    Show(ad);
    RunFor(50);
    ASSERT_TRUE(Sandbox::ShowingFullScreenAd());
    // This has to be the last owner. For the rewarded interstitial that holds only because the
    // load callback, which shares the slot holding the ad, was let go after its answer.
    ad.reset();
    EXPECT_FALSE(Sandbox::ShowingFullScreenAd());
    EXPECT_FALSE(headless_->CurrentFullScreenAd());
    RunFor(20000);
    const Events events = log_.Events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), "closed");
    // Exactly one close: the end of the countdown, which falls within the 20 s, must not add a
    // second.
    EXPECT_EQ(std::count(events.begin(), events.end(), "closed"), 1);
}

INSTANTIATE_TEST_SUITE_P(Formats, DroppedWhileShowingTest,
                         ::testing::Values(AdFormat::Interstitial, AdFormat::Rewarded, AdFormat::RewardedInterstitial,
                                           AdFormat::AppOpen),
                         [](const auto& p) { return std::string(AdFormatKey(p.param)); });

TEST_F(FullScreenAdTest, SkippedRewardedAdEarnsNothing) {
    Start(CertainProfile(R"("viewer": {"watch_to_end": 0, "skip_after_s": 2, "click": 0})"));
    auto ad = Load(AdFormat::Rewarded, "r");
    RunFor(200);
    Show(ad);
    // The skip comes 2 s into the showing: at 1950 ms the ad is still up, at 2050 ms it is gone.
    // The 5 s countdown was not reached, so no reward follows even later.
    RunFor(1950);
    EXPECT_TRUE(Sandbox::ShowingFullScreenAd());
    RunFor(100);
    EXPECT_FALSE(Sandbox::ShowingFullScreenAd());
    RunFor(20000);
    EXPECT_EQ(log_.Events(), (Events{"loaded", "opened", "impression", "paid", "closed"}));
}

TEST_F(FullScreenAdTest, ClickingViewerClicksWhileTheAdIsUp) {
    // The click falls at 1 s, inside the 5 s countdown, so "clicked" is expected before the
    // reward, and it must not cut the showing short.
    Start(CertainProfile(R"("viewer": {"watch_to_end": 1, "click": 1, "click_after_s": 1, "close_delay_ms": 0})"));
    auto ad = Load(AdFormat::Rewarded, "r");
    RunFor(200);
    Show(ad);
    RunFor(6000);
    EXPECT_EQ(log_.Events(), (Events{"loaded", "opened", "impression", "paid", "clicked", "reward:coins", "closed"}));
}

struct InjectionCase {
    const char* name;
    // A JSON object, placed in the profile as the value of "failures".
    const char* failures;
    Events expected;
    bool stillShowing;
};

class InjectionTest : public FullScreenAdTest, public ::testing::WithParamInterface<InjectionCase> {};

TEST_P(InjectionTest, SoakFaults) {
    Start(CertainProfile(std::string(R"("failures": )") + GetParam().failures));
    auto ad = Load(AdFormat::Interstitial, "i");
    RunFor(200);
    Show(ad);
    // A minute is far beyond a normal showing, so an ad still up afterwards is one that does not
    // close by itself.
    RunFor(60000);
    EXPECT_EQ(log_.Events(), GetParam().expected);
    EXPECT_EQ(Sandbox::ShowingFullScreenAd().has_value(), GetParam().stillShowing);
}

// With duplicates each event is repeated at once, before the next one; the sequence as a whole is
// not replayed. A rate of 1 makes a fault certain, so the cases do not depend on the seed.
INSTANTIATE_TEST_SUITE_P(
    Table, InjectionTest,
    ::testing::Values(
        InjectionCase{
            "duplicates",
            R"({"duplicate_event_rate": 1})",
            {"loaded", "loaded", "opened", "opened", "impression", "impression", "paid", "paid", "closed", "closed"},
            false},
        InjectionCase{"neverCloses", R"({"never_close_rate": 1})", {"loaded", "opened", "impression", "paid"}, true},
        InjectionCase{"showFails", R"({"show_failure_rate": 1})", {"loaded", "failed_to_show:7"}, false}),
    [](const auto& p) { return std::string(p.param.name); });

struct LoadAnswerCase {
    const char* name;
    const char* extra;  // merged into the certain profile
    int answers;        // calls of the load callback
    bool filled;
};

class LoadCallbackReleaseTest : public FullScreenAdTest, public ::testing::WithParamInterface<LoadAnswerCase> {};

// The load callback usually owns whatever owns the ad; the SDK lets go of it after its answer
// (all duplicates included), so a caller that keeps the loaded ad forms no cycle through it.
TEST_P(LoadCallbackReleaseTest, TheSdkLetsGoOfTheCallbackOnceAnswered) {
    Start(CertainProfile(GetParam().extra));
    // The callback holds a copy of this pointer. Once the local one is reset, the weak pointer
    // expires exactly when the last copy of the callback is gone.
    auto owned = std::make_shared<int>(0);
    std::weak_ptr<int> watch = owned;
    int answers = 0;
    std::shared_ptr<RewardedInterstitialAd> kept;
    RewardedInterstitialAd::Load("ri", AdRequest(), [&answers, &kept, owned](auto ad, std::optional<AdError>) {
        ++answers;
        kept = ad;
    });
    owned.reset();
    EXPECT_FALSE(watch.expired()) << "released before the answer";
    RunFor(200);
    // The duplicated case needs both answers before the release: letting go after the first would
    // lose the second. The ad in kept outlives the check, so the release does not depend on the
    // ad's own end.
    EXPECT_EQ(answers, GetParam().answers);
    EXPECT_EQ(kept != nullptr, GetParam().filled);
    EXPECT_TRUE(watch.expired());
}

INSTANTIATE_TEST_SUITE_P(
    Table, LoadCallbackReleaseTest,
    ::testing::Values(LoadAnswerCase{"filled", "", 1, true}, LoadAnswerCase{"noFill", R"("fill_rate": 0)", 1, false},
                      LoadAnswerCase{"duplicated", R"("failures": {"duplicate_event_rate": 1})", 2, true}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(FullScreenAdTest, RewardedInterstitialKeepsTheRewardCallbackOnlyWhileItsShowingLasts) {
    Start(CertainProfile());
    // Load has already stepped time for this format, so the ad is ready without another RunFor.
    auto ad = std::dynamic_pointer_cast<RewardedInterstitialAd>(Load(AdFormat::RewardedInterstitial, "ri"));
    ASSERT_TRUE(ad && ad->IsLoaded());
    auto owned = std::make_shared<int>(0);
    std::weak_ptr<int> shown = owned;
    ad->Show([this, owned](const Reward& r) { log_.Add("reward:" + r.type); });
    owned.reset();
    // Two seconds into the 5 s countdown the reward is still to come, so the callback has to be
    // alive. It is released once the reward is paid and the ad is closed.
    RunFor(2000);
    EXPECT_FALSE(shown.expired()) << "released while the ad is up";
    RunFor(6000);
    EXPECT_EQ(log_.Events(), (Events{"loaded", "opened", "impression", "paid", "reward:coins", "closed"}));
    EXPECT_TRUE(shown.expired());

    // A refused show keeps nothing.
    owned = std::make_shared<int>(0);
    // Watches a second callback on the ad that is now used up. The refusal has to drop it, since
    // no showing will ever come to release it.
    std::weak_ptr<int> refused = owned;
    ad->Show([owned](const Reward&) {});
    owned.reset();
    RunFor(100);
    EXPECT_EQ(log_.Events().back(), "failed_to_show:" + std::to_string(AdErrorCode::AdAlreadyUsed));
    EXPECT_TRUE(refused.expired());
}

TEST_F(FullScreenAdTest, InjectedShowFailureLeavesTheAdLoaded) {
    Start(CertainProfile(R"("failures": {"show_failure_rate": 1})"));
    auto ad = Load(AdFormat::AppOpen, "o");
    RunFor(200);
    Show(ad);
    RunFor(100);
    // The injected failure does not spend the ad, so the caller could show it again. The empty
    // journal proves that the presenter was never asked to put it up.
    EXPECT_TRUE(ad->IsLoaded());
    EXPECT_TRUE(headless_->Journal().empty());
}

TEST_F(FullScreenAdTest, ForeignThreadInjectionRaisesOffTheSteppingThread) {
    Start(CertainProfile(R"("failures": {"foreign_thread_rate": 1})"));
    auto ad = InterstitialAd::Create("i");
    std::thread::id raisedOn;
    ad->OnAdLoaded += [&] { raisedOn = std::this_thread::get_id(); };
    ad->LoadAd(AdRequest());
    RunFor(200);
    // A default id stands for no thread, so this check proves that the handler ran at all; the
    // next proves that it ran on another thread.
    EXPECT_NE(raisedOn, std::thread::id());
    EXPECT_NE(raisedOn, std::this_thread::get_id());
}

// A window that lets the test act as the person in front of it.
class ClickablePresenter final : public AdPresenter {
public:
    bool IsInteractive() const override { return true; }
    void BeginFullScreenAd(const FullScreenAdInfo&) override {}
    void EndFullScreenAd() override {}
    void ShowBanner(const BannerInfo&) override {}
    void HideBanner(std::uint64_t) override {}
    void ShowAdInspector(const InitializationStatus&, std::function<void()> onClosed) override { onClosed(); }
};

TEST_F(FullScreenAdTest, InteractiveViewerEarnsTheRewardOnlyAfterTheCountdown) {
    struct Case {
        std::int64_t closeAfterMs;
        Events expected;
    };
    for (const Case& c :
         {Case{4000, {"loaded", "opened", "impression", "paid", "clicked", "closed"}},
          Case{5000, {"loaded", "opened", "impression", "paid", "clicked", "reward:coins", "closed"}}}) {
        log_.Clear();
        // Each round starts the sandbox anew with this presenter in place of the headless one, so
        // what is up is asked of Sandbox and not of headless_.
        Start(CertainProfile(), 7, std::make_shared<ClickablePresenter>());
        auto ad = Load(AdFormat::Rewarded, "r");
        RunFor(200);
        Show(ad);
        RunFor(1000);
        Sandbox::ClickFullScreenAd();
        // Closing times count from the show and 1000 ms have passed before the click, so 3000 or
        // 4000 ms remain. At 5000 ms the countdown has just ended, and that already earns the
        // reward.
        RunFor(c.closeAfterMs - 1000);
        EXPECT_TRUE(Sandbox::ShowingFullScreenAd());  // nobody closes it but the person
        Sandbox::CloseFullScreenAd();
        RunFor(50);
        EXPECT_EQ(log_.Events(), c.expected) << "closed after " << c.closeAfterMs << " ms";
    }
}

}  // namespace
}  // namespace SandboxAds::Testing
