/*
 * Runs the sandbox with its own SDK thread and checks which thread each callback and presenter
 * call arrives on. Events are raised on the SDK thread, and work for the main thread is queued and
 * runs when that thread calls Sandbox::OnFrame or MobileAdsEventExecutor::Update. The manual clock
 * decides when an event is due, while real time serves only for waiting. The test body plays the
 * main thread throughout.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <thread>

#include "engine/core/Clock.h"
#include "platform/ads/HeadlessAdPresenter.h"
#include "platform/ads/InterstitialAd.h"
#include "platform/ads/MobileAds.h"
#include "platform/ads/MobileAdsEventExecutor.h"
#include "platform/ads/Sandbox.h"

namespace SandboxAds {
namespace {

// Waits (without assuming any timing) until pred holds, running the main-thread hook meanwhile.
template <typename Pred>
bool PumpUntil(Pred pred) {
    // Real time, because the manual clock stands still and would never reach a deadline. Call this
    // from the main thread only, since each round runs a frame on the calling thread.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        Sandbox::OnFrame();
        std::this_thread::yield();
    }
    return true;
}

class ThreadedDeliveryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The manual clock never moves by itself: latency 0 and explicit advances decide the order.
        Clock::Get().UseManual(Clock::TimePoint{std::chrono::milliseconds(1'700'000'000'000)});
        SandboxOptions options;
        options.mode = DeliveryMode::Threaded;
        options.seed = 5;
        options.profile = AdProfile::Parse(R"({"init": {"latency_ms": 0}, "defaults": {"fill_rate": 1, "latency_ms": 0,
            "duration_s": 5, "viewer": {"watch_to_end": 1, "click": 0, "close_delay_ms": 0}}})")
                              .profile;
        presenter_ = std::make_shared<HeadlessAdPresenter>();
        options.presenter = presenter_;
        Sandbox::Start(options);
    }
    void TearDown() override {
        // Undoes SetUp in reverse, so the sandbox is stopped before the clock it is timed by is
        // replaced.
        Sandbox::Shutdown();
        Clock::Get().UseSystem();
    }
    std::shared_ptr<HeadlessAdPresenter> presenter_;
};

TEST_F(ThreadedDeliveryTest, EventsArriveOnTheSdkThreadAndTheDispatcherHandsThemToTheMainThread) {
    const std::thread::id mainThread = std::this_thread::get_id();
    // A promise takes one value and throws on a second, so the handler relies on the ad loading
    // once.
    std::promise<std::thread::id> raisedOn;
    std::atomic<bool> handedOver{false};
    std::thread::id handedOverOn;
    auto ad = InterstitialAd::Create("sandbox/interstitial/1");
    ad->OnAdLoaded += [&] {
        raisedOn.set_value(std::this_thread::get_id());
        MobileAdsEventExecutor::ExecuteInUpdate([&] {
            // The id is a plain variable, so it has to be written before the atomic flag is set.
            // The main thread reads it only after seeing the flag, which makes the write visible
            // to it.
            handedOverOn = std::this_thread::get_id();
            handedOver = true;
        });
    };
    ad->LoadAd(AdRequest());
    auto raised = raisedOn.get_future();
    // No frame is run while waiting, which proves that the event does not depend on the main
    // thread.
    ASSERT_EQ(raised.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_NE(raised.get(), mainThread);
    ASSERT_TRUE(PumpUntil([&] { return handedOver.load(); }));
    EXPECT_EQ(handedOverOn, mainThread);
}

TEST_F(ThreadedDeliveryTest, InitializationCompletesOnTheSdkThread) {
    std::promise<std::thread::id> completedOn;
    MobileAds::Initialize([&](const InitializationStatus& status) {
        EXPECT_FALSE(status.GetAdapterStatusMap().empty());
        completedOn.set_value(std::this_thread::get_id());
    });
    // Waits without running frames as well: the completion is not queued for the main thread, so a
    // callback that touches main-thread state has to hand the work over itself.
    auto completed = completedOn.get_future();
    ASSERT_EQ(completed.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_NE(completed.get(), std::this_thread::get_id());
}

TEST_F(ThreadedDeliveryTest, PresenterIsOnlyCalledOnTheMainThread) {
    auto ad = InterstitialAd::Create("sandbox/interstitial/1");
    // Set on the SDK thread and polled on this one, hence atomic.
    std::atomic<bool> loaded{false};
    std::atomic<bool> closed{false};
    ad->OnAdLoaded += [&] { loaded = true; };
    ad->OnAdClosed += [&] { closed = true; };
    ad->LoadAd(AdRequest());
    ASSERT_TRUE(PumpUntil([&] { return loaded.load(); }));
    ad->Show();
    // Show was called on the main thread, so the presenter has the ad at once, without a frame in
    // between.
    EXPECT_TRUE(presenter_->CurrentFullScreenAd());
    // The ad lasts 5 s with no close delay, so this step makes the close due exactly now. Until
    // then the ad could not have closed, however slowly the test ran.
    Clock::Get().Advance(std::chrono::milliseconds(5000));
    // The close happens on the SDK thread; the presenter hears of it at the next frame only.
    while (!closed.load()) std::this_thread::yield();
    // The wait above runs no frames on purpose: PumpUntil would have delivered the queued end to
    // the presenter and left nothing to observe here.
    EXPECT_TRUE(presenter_->CurrentFullScreenAd());
    MobileAdsEventExecutor::Update();
    EXPECT_FALSE(presenter_->CurrentFullScreenAd());
}

}  // namespace
}  // namespace SandboxAds
