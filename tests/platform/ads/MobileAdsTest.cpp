/*
 * Checks the parts of the SDK shared by the whole process: initialization and its adapter
 * statuses, the request configuration, partner settings, the ad inspector and the queue that
 * carries actions to the main thread. The fixture's tests start the sandbox with a profile, make a
 * call and step time until the answer comes. The settings live outside any ad object, so they
 * persist until the next Start. The executor's queue is tested without a sandbox, frame by frame.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/ads/InterstitialAd.h"
#include "platform/ads/MobileAds.h"
#include "platform/ads/PartnerAdSettings.h"
#include "tests/platform/ads/AdsTestSupport.h"
#include "tests/support/ErrorLogWatch.h"

namespace SandboxAds::Testing {
namespace {

class MobileAdsTest : public SteppedSandboxTest {};

// One adapter is never ready and answers after 300 ms, the other is ready within 20. For ads the
// unready one has weight 100 against 1, so it would win nearly every fill if readiness were
// ignored.
constexpr const char* kInitProfile = R"({"init": {"adapters": [
    {"class_name": "sandbox.mediation.UnityAdsAdapter", "ready_rate": 0, "latency_ms": 300,
     "not_ready_description": "Unity timed out."},
    {"class_name": "sandbox.ads.MobileAds", "latency_ms": [10, 20], "description": "Up"}]},
  "defaults": {"fill_rate": 1, "latency_ms": 10,
               "adapters": {"sandbox.mediation.UnityAdsAdapter": 100, "sandbox.ads.SandboxAdapter": 1}}})";

TEST_F(MobileAdsTest, InitializationReportsEveryAdapterAfterTheSlowest) {
    Start(kInitProfile);
    std::optional<InitializationStatus> status;
    MobileAds::Initialize([&](const InitializationStatus& s) { status = s; });
    // The quick adapter has long answered by 250 ms, yet nothing is reported, because the single
    // callback waits for the one at 300. The next 100 ms pass that point.
    RunFor(250);
    EXPECT_FALSE(status);
    RunFor(100);
    ASSERT_TRUE(status);
    const auto& map = status->GetAdapterStatusMap();
    ASSERT_EQ(map.size(), 2u);
    // The profile lists the Unity adapter first, so the order of the map is not that of the
    // profile.
    EXPECT_EQ(map[0].first, "sandbox.ads.MobileAds");
    EXPECT_EQ(map[0].second.state, AdapterState::Ready);
    EXPECT_EQ(map[0].second.description, "Up");
    EXPECT_GE(map[0].second.latency, 10);
    EXPECT_LE(map[0].second.latency, 20);
    EXPECT_EQ(map[1].second.state, AdapterState::NotReady);
    EXPECT_EQ(map[1].second.description, "Unity timed out.");
    EXPECT_EQ(map[1].second.latency, 300);
    EXPECT_TRUE(MobileAds::LastInitializationStatus());
}

TEST_F(MobileAdsTest, AdapterThatIsNotReadyServesNoAds) {
    Start(kInitProfile);
    MobileAds::Initialize(nullptr);
    // Loads start after the 300 ms in which the adapter turns out not to be ready. The
    // initialization callback is optional, hence the null above.
    RunFor(400);
    for (int i = 0; i < 20; ++i) {
        auto ad = InterstitialAd::Create("i");
        ad->LoadAd(AdRequest());
        RunFor(50);
        ASSERT_TRUE(ad->IsLoaded());
        // With weights of 100 to 1, twenty fills in a row from the lighter adapter cannot be put
        // down to chance.
        EXPECT_EQ(ad->GetResponseInfo()->GetMediationAdapterClassName(), "sandbox.ads.SandboxAdapter");
    }
}

TEST_F(MobileAdsTest, RequestConfigurationMarksTestAds) {
    Start(CertainProfile());
    const RequestConfiguration config = RequestConfiguration::Builder()
                                            .SetTestDeviceIds({"ABC", "SIMULATOR"})
                                            .SetTagForChildDirectedTreatment(TagForChildDirectedTreatment::True)
                                            .SetMaxAdContentRating(MaxAdContentRating::G)
                                            .Build();
    // Loaded before the configuration is set and checked after it: a change applies to later
    // requests and leaves ads already loaded as they were.
    auto before = InterstitialAd::Create("i");
    before->LoadAd(AdRequest());
    RunFor(200);
    MobileAds::SetRequestConfiguration(config);
    EXPECT_EQ(MobileAds::GetRequestConfiguration(), config);
    auto after = InterstitialAd::Create("i");
    after->LoadAd(AdRequest());
    RunFor(200);
    EXPECT_FALSE(before->GetResponseInfo()->IsTestAd());
    EXPECT_TRUE(after->GetResponseInfo()->IsTestAd());
    after->Show();
    // The mark travels with the ad to the presenter, not just into the response info.
    EXPECT_TRUE(headless_->CurrentFullScreenAd()->testAd);
}

TEST_F(MobileAdsTest, StartResetsProcessWideSettings) {
    Start(CertainProfile());
    MobileAds::SetIosAppPauseOnBackground(true);
    PartnerAdSettings::AddTestDevice("0000-1");
    // Added twice on purpose: the list keeps duplicates in the order of the calls.
    PartnerAdSettings::AddTestDevice("0000-1");
    EXPECT_TRUE(MobileAds::IosAppPauseOnBackground());
    EXPECT_EQ(PartnerAdSettings::TestDevices(), (std::vector<std::string>{"0000-1", "0000-1"}));
    // A second Start must clear what the first run left, or settings would leak from one test into
    // the next.
    Start(CertainProfile());
    EXPECT_FALSE(MobileAds::IosAppPauseOnBackground());
    EXPECT_TRUE(PartnerAdSettings::TestDevices().empty());
}

TEST_F(MobileAdsTest, AdInspectorNeedsInitialization) {
    Start(CertainProfile());
    std::vector<std::optional<AdError>> answers;
    // Without initialization the inspector is refused, and the refusal still comes through the
    // callback, with an error.
    MobileAds::OpenAdInspector([&](std::optional<AdError> e) { answers.push_back(e); });
    RunFor(50);
    ASSERT_EQ(answers.size(), 1u);
    ASSERT_TRUE(answers[0]);
    EXPECT_EQ(answers[0]->GetCode(), AdErrorCode::NotInitialized);
    MobileAds::Initialize(nullptr);
    RunFor(1000);
    MobileAds::OpenAdInspector([&](std::optional<AdError> e) { answers.push_back(e); });
    RunFor(50);
    ASSERT_EQ(answers.size(), 2u);
    // An answer without an error means that the inspector opened and was closed again.
    EXPECT_FALSE(answers[1]);
    // A single entry for two calls: the refused one never reached the presenter.
    EXPECT_EQ(headless_->Journal(), std::vector<std::string>{"ad inspector"});
}

TEST(MobileAdsEventExecutorTest, RunsQueuedActionsInOrderOncePerFrame) {
    // The queue belongs to the process, so actions left by an earlier test would change the counts
    // below.
    MobileAdsEventExecutor::Clear();
    ExpectErrorLog expected("faulty handler");  // logged, and the next actions still run
    std::vector<int> ran;
    MobileAdsEventExecutor::ExecuteInUpdate([&] { ran.push_back(1); });
    MobileAdsEventExecutor::ExecuteInUpdate([] { throw std::runtime_error("faulty handler"); });
    MobileAdsEventExecutor::ExecuteInUpdate([&] {
        ran.push_back(2);
        MobileAdsEventExecutor::ExecuteInUpdate([&] { ran.push_back(3); });  // next frame
    });
    // The count includes the action that threw. The one queued during this Update is left out, so
    // an action that queues itself again cannot keep a frame from ending.
    EXPECT_EQ(MobileAdsEventExecutor::Update(), 3u);
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
    EXPECT_EQ(MobileAdsEventExecutor::Update(), 1u);
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(MobileAdsEventExecutor::Update(), 0u);
}

}  // namespace
}  // namespace SandboxAds::Testing
