#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/ads/AdError.h"
#include "platform/ads/AdFormat.h"
#include "platform/ads/AdProfile.h"
#include "platform/ads/AdRequest.h"
#include "platform/ads/AdValue.h"
#include "platform/ads/ResponseInfo.h"
#include "platform/ads/Reward.h"
#include "platform/ads/ScreenOrientation.h"

namespace SandboxAds {

namespace detail {
struct LoadPlan;
struct EventPlan;
}  // namespace detail

// What the interstitial, rewarded, rewarded-interstitial and app-open ads share: one request at a
// time, one showing per loaded ad, and the simulated viewer. Subclasses map the steps to their
// own event names. Objects exist only inside std::shared_ptr (each class's Create): events in
// flight hold a weak reference and are dropped once the last owner lets go, or after Destroy.
//
// Lifecycle: Idle -> Loading -> Loaded -> Showing -> Shown; a failed load goes back to Idle; a
// new LoadAd on a loaded or shown ad starts a fresh request; Destroy ends everything and drops
// the handlers (which breaks ownership cycles through handlers that captured an owner).
// Threads: LoadAd, Show and Destroy on the main thread; events are raised on the SDK thread
// (threaded mode) or inside Sandbox::Step (stepped mode). state_, generation_, behaviour_,
// response_ and loaded_ are guarded by mutex_; events are raised outside it.
class FullScreenAd : public std::enable_shared_from_this<FullScreenAd> {
public:
    enum class State { Idle, Loading, Loaded, Showing, Shown, Destroyed };

    virtual ~FullScreenAd();
    FullScreenAd(const FullScreenAd&) = delete;
    FullScreenAd& operator=(const FullScreenAd&) = delete;

    [[nodiscard]] const std::string& AdUnitId() const { return adUnitId_; }
    [[nodiscard]] AdFormat Format() const { return format_; }
    [[nodiscard]] State GetState() const;
    [[nodiscard]] bool IsLoaded() const;
    // Present once a request has been answered (filled or not); nothing before.
    [[nodiscard]] std::optional<ResponseInfo> GetResponseInfo() const;
    void Destroy();

protected:
    FullScreenAd(AdFormat format, std::string adUnitId, ScreenOrientation orientation);

    // keepAlive: the pending answer owns the ad (a static Load with nobody else holding it yet).
    void StartLoad(const AdRequest& request, bool keepAlive);
    // beginning: called on the calling thread once the showing has begun, before any of its
    // events can be raised (not at all when the show is refused).
    void StartShow(const std::function<void()>& beginning = {});
    // For the destructors of the formats, while their events still exist: the last owner let go
    // of an ad that is up. The showing ends as a close would end it (closed event included), so
    // whoever waits for the end of the showing hears it.
    void CloseIfShowing();

    // Raised on the delivering thread, outside the lock.
    virtual void RaiseLoaded() = 0;
    virtual void RaiseFailedToLoad(const AdError& error) = 0;
    virtual void RaiseOpened() = 0;
    virtual void RaiseImpression() = 0;
    // Returns whether anyone listens for paid events (the ledger counts only those heard).
    virtual bool RaisePaid(const AdValueEventArgs& value) = 0;
    virtual void RaiseClicked() = 0;
    virtual void RaiseReward(const Reward& reward) = 0;
    virtual void RaiseFailedToShow(const AdError& error) = 0;
    virtual void RaiseClosed() = 0;
    virtual void ClearHandlers() = 0;
    // Called on the delivering thread once a load has been answered (every injected duplicate of
    // the answer included); a one-shot completion callback is dropped here.
    virtual void LoadAnswered() {}
    // Called on the delivering thread once a showing has been closed (after its closed event).
    virtual void ShowingEnded() {}

private:
    struct Loaded {
        std::int64_t valueMicros = 0;
        std::string adapterClassName;
        std::string responseId;
        bool testAd = false;
    };

    void CompleteLoad(std::uint64_t generation, const detail::LoadPlan& plan);
    // Raises the paid event as planned and writes each delivery to the network's ledger (the
    // first of a showing apart from its repeats).
    void DeliverPaid(const detail::EventPlan& plan, const AdValueEventArgs& value);
    // After a close: with the profile's after_close_rate, the closed and paid events come again.
    void MaybeRepeatAfterClose();
    // Tells the network's supply counts that this ad leaves `from` (called with mutex_ held).
    void LeaveSupply(State from, const char* what) const;
    void PostFailedToShow(const AdError& error);
    void CountdownComplete(std::uint64_t generation);
    void Click(std::uint64_t generation);
    void Close(std::uint64_t generation);
    [[nodiscard]] bool IsShowing(std::uint64_t generation) const;
    [[nodiscard]] FailureInjection Failures() const;
    // Actions of a person at an interactive presenter: queued like the viewer's.
    void UserClick();
    void UserClose();
    void PostUserAction(void (FullScreenAd::*action)(std::uint64_t));

    friend class Sandbox;

    const AdFormat format_;
    const std::string adUnitId_;
    const ScreenOrientation orientation_;

    mutable std::mutex mutex_;
    State state_ = State::Idle;
    std::uint64_t generation_ = 0;  // raised by every load and by Destroy; stale events compare it
    AdUnitBehaviour behaviour_;
    std::optional<ResponseInfo> response_;
    Loaded loaded_;
    bool rewardEarned_ = false;
    bool paidThisShowing_ = false;
};

}  // namespace SandboxAds
