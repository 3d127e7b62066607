/*
 * Drives the life cycle shared by all full-screen formats and connects each format's events or
 * callbacks to it. state_ passes through Loading, Loaded, Showing and Shown; an unfilled answer
 * returns it to Idle and Destroy ends it. StartLoad and Destroy raise generation_, and the load,
 * click, reward and close tasks carry the value they were posted with, so one left over from an
 * earlier ad does nothing. StartShow posts the events of a showing, Close ends it, and the Raise
 * functions, LoadAnswered and ShowingEnded are where a format adds its own behaviour.
 */
#include "platform/ads/FullScreenAd.h"

#include <spdlog/spdlog.h>

#include "platform/ads/AppOpenAd.h"
#include "platform/ads/InterstitialAd.h"
#include "platform/ads/RewardedAd.h"
#include "platform/ads/RewardedInterstitialAd.h"
#include "platform/ads/SandboxNetwork.h"

namespace SandboxAds {

using detail::Network;

FullScreenAd::FullScreenAd(AdFormat format, std::string adUnitId, ScreenOrientation orientation)
    : format_(format), adUnitId_(std::move(adUnitId)), orientation_(orientation) {}

FullScreenAd::~FullScreenAd() {
    // Gives back an ad dropped while loading or loaded. After Destroy the state is Destroyed, so
    // nothing is subtracted twice.
    LeaveSupply(state_, "release");
    // Normally closed by the format's destructor (CloseIfShowing); a format without events of
    // its own still leaves the screen here.
    if (state_ == State::Showing) {
        Network::Get().EndFullScreen(this);
        Network::Get().Present([](AdPresenter& presenter) { presenter.EndFullScreenAd(); });
    }
}

FullScreenAd::State FullScreenAd::GetState() const {
    std::lock_guard lock(mutex_);
    return state_;
}

bool FullScreenAd::IsLoaded() const { return GetState() == State::Loaded; }

std::optional<ResponseInfo> FullScreenAd::GetResponseInfo() const {
    std::lock_guard lock(mutex_);
    return response_;
}

// Works from any state. A showing ad leaves the screen and its close is noted, but no closed event
// is raised, and the handlers are then cleared.
void FullScreenAd::Destroy() {
    bool wasShowing = false;
    {
        std::lock_guard lock(mutex_);
        if (state_ == State::Destroyed) return;
        wasShowing = state_ == State::Showing;
        // Has to run before state_ is overwritten, because the old state decides which count goes
        // down.
        LeaveSupply(state_, "release");
        if (wasShowing) Network::Get().Note("close", format_);
        state_ = State::Destroyed;
        ++generation_;
    }
    if (wasShowing) {
        Network::Get().EndFullScreen(this);
        Network::Get().Present([](AdPresenter& presenter) { presenter.EndFullScreenAd(); });
    }
    ClearHandlers();
}

// Accepted from Idle, Loaded and Shown; a loaded ad that was not shown is given up for the new
// request. keepAlive puts a strong reference into the posted task, for a caller that keeps no
// pointer of its own, as in RewardedInterstitialAd::Load. Without it the task holds the ad weakly,
// and an ad released before the answer gets none.
void FullScreenAd::StartLoad(const AdRequest& /*request*/, bool keepAlive) {
    Network& network = Network::Get();
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(mutex_);
        if (state_ == State::Destroyed || state_ == State::Loading || state_ == State::Showing) {
            spdlog::warn("[ads] {} {}: LoadAd ignored while {}", AdFormatKey(format_), adUnitId_,
                         state_ == State::Destroyed ? "destroyed"
                         : state_ == State::Loading ? "loading"
                                                    : "showing");
            return;
        }
        LeaveSupply(state_, "reload");
        Network::Get().CountSupply(format_, 1, 0, "load");
        state_ = State::Loading;
        generation = ++generation_;
    }
    // Success, error and latency are all decided now; the posted task only delivers them.
    const detail::LoadPlan plan = network.DrawLoad(Network::Get().Profile().Resolve(format_, adUnitId_));
    std::weak_ptr<FullScreenAd> weak = weak_from_this();
    std::shared_ptr<FullScreenAd> strong = keepAlive ? shared_from_this() : nullptr;
    network.Post(plan.latencyMs, [weak, strong, generation, plan] {
        if (auto self = strong ? strong : weak.lock()) self->CompleteLoad(generation, plan);
    });
}

void FullScreenAd::CompleteLoad(std::uint64_t generation, const detail::LoadPlan& plan) {
    {
        std::lock_guard lock(mutex_);
        if (generation != generation_ || state_ != State::Loading) return;
        // The request leaves the in-flight count and, if filled, joins the ready count: (-1, +1),
        // or (-1, 0) without a fill.
        Network::Get().CountSupply(format_, -1, plan.filled ? 1 : 0, "answer");
        state_ = plan.filled ? State::Loaded : State::Idle;
        behaviour_ = plan.behaviour;
        response_ = ResponseInfo(plan.filled ? plan.adapterClassName : std::string(), plan.responseId, plan.testAd);
        loaded_ = {plan.valueMicros, plan.adapterClassName, plan.responseId, plan.testAd};
        rewardEarned_ = false;
    }
    // The state is already Loaded or Idle and the lock released, so a handler may show the ad or
    // ask for another at once.
    Network::Get().Raise(plan.event, [this, &plan] {
        if (plan.filled) RaiseLoaded();
        else RaiseFailedToLoad(plan.error);
    });
    // Comes after the event and any repeat of it, because RewardedInterstitialAd drops its load
    // callback here.
    LoadAnswered();
}

FailureInjection FullScreenAd::Failures() const {
    std::lock_guard lock(mutex_);
    return behaviour_.failures;
}

// Reports a refused show from a separate task, so Show returns before its failure event arrives.
// Only Destroyed is checked, not the generation: the refusal is still reported when the ad has
// been reloaded meanwhile.
void FullScreenAd::PostFailedToShow(const AdError& error) {
    const detail::EventPlan plan = Network::Get().DrawEvent(Failures());
    std::weak_ptr<FullScreenAd> weak = weak_from_this();
    Network::Get().Post(0, [weak, error, plan] {
        if (auto self = weak.lock()) {
            if (self->GetState() == State::Destroyed) return;
            Network::Get().Raise(plan, [&] { self->RaiseFailedToShow(error); });
        }
    });
}

// A show must pass three gates: the ad's state, the drawn show failure and the Network's
// full-screen slot. Failing one posts a failure event and leaves state_ as it was, so a loaded ad
// turned away because another is showing can be tried again. After Destroy there is only a log
// line.
void FullScreenAd::StartShow(const std::function<void()>& beginning) {
    Network& network = Network::Get();
    AdUnitBehaviour behaviour;
    Loaded loaded;
    std::uint64_t generation = 0;
    std::optional<AdError> refusal;
    {
        std::lock_guard lock(mutex_);
        if (state_ == State::Destroyed) {
            spdlog::warn("[ads] {} {}: Show after Destroy ignored", AdFormatKey(format_), adUnitId_);
            return;
        }
        if (state_ == State::Showing || state_ == State::Shown) {
            refusal = AdError(AdErrorCode::AdAlreadyUsed, "The ad has already been shown; load a new one.");
        } else if (state_ != State::Loaded) {
            refusal = AdError(AdErrorCode::AdNotReady, "The ad is not loaded yet; wait for the loaded event.");
        }
        // Copied under the lock so that the rest of the method can work without it.
        behaviour = behaviour_;
        loaded = loaded_;
        generation = generation_;
    }
    if (refusal) {
        PostFailedToShow(*refusal);
        return;
    }

    const detail::ShowPlan plan = network.DrawShow(behaviour);
    if (plan.showFails) {
        network.Note("fault", format_, R"("kind":"show_failure")");
        PostFailedToShow(AdError(AdErrorCode::ShowFailed, "The ad could not be presented (injected show failure)."));
        return;
    }
    FullScreenAdInfo info;
    info.format = format_;
    info.adUnitId = adUnitId_;
    if (IsRewardedFormat(format_)) info.reward = behaviour.reward;
    info.countdownSeconds = behaviour.durationSeconds;
    info.adapterClassName = loaded.adapterClassName;
    info.responseId = loaded.responseId;
    info.testAd = loaded.testAd;
    info.orientation = orientation_;
    // Claimed before the state changes, so a refusal leaves nothing to undo.
    if (!network.BeginFullScreen(shared_from_this(), info)) {
        PostFailedToShow(AdError(AdErrorCode::AnotherAdShowing, "Another full-screen ad is already showing."));
        return;
    }
    {
        std::lock_guard lock(mutex_);
        if (state_ == State::Loaded) network.CountSupply(format_, 0, -1, "show");
        state_ = State::Showing;
        // Both flags belong to one showing: one limits the reward, the other marks the first paid
        // event.
        rewardEarned_ = false;
        paidThisShowing_ = false;
    }
    // Runs once the showing is certain and before any of its events are posted, so
    // RewardedInterstitialAd has its reward callback in place when the countdown ends.
    if (beginning) beginning();
    const std::shared_ptr<AdPresenter> presenter = network.Presenter();
    presenter->BeginFullScreenAd(info);
    const bool interactive = presenter->IsInteractive();

    std::weak_ptr<FullScreenAd> weak = weak_from_this();
    // Wraps an event so that it is raised only if this same showing is still running when its task
    // comes up; a Close or Destroy before then drops it.
    auto whileShowing = [weak, generation](const detail::EventPlan& event, auto raise) {
        return [weak, generation, event, raise] {
            auto self = weak.lock();
            if (self && self->IsShowing(generation)) Network::Get().Raise(event, [&] { raise(*self); });
        };
    };
    AdValueEventArgs value{AdValue(loaded.valueMicros, behaviour.precision, behaviour.currency)};
    network.Post(0, whileShowing(plan.opened, [](FullScreenAd& ad) { ad.RaiseOpened(); }));
    network.Post(0, whileShowing(plan.impression, [](FullScreenAd& ad) { ad.RaiseImpression(); }));
    network.Post(0, [weak, generation, paid = plan.paid, value] {
        auto self = weak.lock();
        if (self && self->IsShowing(generation)) self->DeliverPaid(paid, value);
    });
    // Rounds to the nearest millisecond: 1.2346 s is 1234.6, plus 0.5 is 1235.1, cut to 1235.
    const auto durationMs = static_cast<std::int64_t>(behaviour.durationSeconds * 1000.0 + 0.5);
    // An interactive presenter gets no planned click or close; there they come from UserClick and
    // UserClose.
    if (!interactive && plan.clicks)
        network.Post(plan.clickAtMs, [weak, generation] {
            if (auto self = weak.lock()) self->Click(generation);
        });
    // Posted for interactive presenters too. A viewer who closes before the countdown ends gets no
    // reward, since CountdownComplete requires the ad to be showing.
    if (IsRewardedFormat(format_))
        network.Post(durationMs, [weak, generation] {
            if (auto self = weak.lock()) self->CountdownComplete(generation);
        });
    if (!interactive && plan.closes)
        network.Post(plan.closeAtMs, [weak, generation] {
            if (auto self = weak.lock()) self->Close(generation);
        });
}

// Both tests are needed: Close changes the state but keeps the generation, while an ad loaded and
// shown again is Showing under a newer generation.
bool FullScreenAd::IsShowing(std::uint64_t generation) const {
    std::lock_guard lock(mutex_);
    return state_ == State::Showing && generation_ == generation;
}

void FullScreenAd::DeliverPaid(const detail::EventPlan& plan, const AdValueEventArgs& value) {
    Network::Get().Raise(plan, [&] {
        if (!RaisePaid(value)) return;  // nobody subscribed (the app leaves app-open paid events alone)
        bool first = false;
        {
            std::lock_guard lock(mutex_);
            // Read and set in one locked section, so a repeated paid event in the same showing is
            // noted with "first":false.
            first = !paidThisShowing_;
            paidThisShowing_ = true;
        }
        Network::Get().Note("paid", format_, first ? R"("first":true)" : R"("first":false)");
    });
}

// Takes an ad out of the count its state placed it in; other states change nothing. Over a full
// run the pairs cancel out: load (+1, 0), filled answer (-1, +1), show (0, -1).
void FullScreenAd::LeaveSupply(State from, const char* what) const {
    if (from == State::Loading) Network::Get().CountSupply(format_, -1, 0, what);
    if (from == State::Loaded) Network::Get().CountSupply(format_, 0, -1, what);
}

// By chance, raises the closed and paid events once more, 50 to 2000 ms after the real close. A
// rate of zero or less switches this off without drawing a number.
void FullScreenAd::MaybeRepeatAfterClose() {
    Network& network = Network::Get();
    FailureInjection failures = Failures();
    if (failures.afterCloseRate <= 0.0 || !network.DrawChance(failures.afterCloseRate)) return;
    AdValueEventArgs value;
    {
        std::lock_guard lock(mutex_);
        // Copied now because a reload answered before the task runs would overwrite loaded_ and
        // behaviour_.
        value = AdValueEventArgs{AdValue(loaded_.valueMicros, behaviour_.precision, behaviour_.currency)};
    }
    // When Close runs from a destructor this pointer is already expired, so the task ends at its
    // lock().
    std::weak_ptr<FullScreenAd> weak = weak_from_this();
    network.Post(network.DrawMillis({50.0, 2000.0}), [weak, value] {
        auto self = weak.lock();
        if (!self || self->GetState() == State::Destroyed) return;
        Network::Get().Note("fault", self->format_, R"("kind":"after_close")");
        self->RaiseClosed();
        self->DeliverPaid(detail::EventPlan{}, value);
    });
}

void FullScreenAd::CountdownComplete(std::uint64_t generation) {
    Reward reward;
    detail::EventPlan plan;
    {
        std::lock_guard lock(mutex_);
        // The flag allows one reward per showing; a countdown that outlives its showing ends here
        // as well.
        if (state_ != State::Showing || generation_ != generation || rewardEarned_) return;
        rewardEarned_ = true;
        reward = behaviour_.reward;
    }
    // Failures takes mutex_ itself, so it is called after the locked block.
    plan = Network::Get().DrawEvent(Failures());
    Network::Get().Raise(plan, [&] { RaiseReward(reward); });
}

// Leaves the state alone: a clicked ad goes on showing until it is closed.
void FullScreenAd::Click(std::uint64_t generation) {
    if (!IsShowing(generation)) return;
    const detail::EventPlan plan = Network::Get().DrawEvent(Failures());
    Network::Get().Raise(plan, [&] { RaiseClicked(); });
}

void FullScreenAd::Close(std::uint64_t generation) {
    {
        std::lock_guard lock(mutex_);
        if (state_ != State::Showing || generation_ != generation) return;
        // Set first, so that when a planned close and a user's close both arrive, the second finds
        // Shown and returns.
        state_ = State::Shown;
    }
    Network& network = Network::Get();
    // The slot and the screen are released before the closed event, so a handler can show the next
    // ad straight away.
    network.EndFullScreen(this);
    network.Present([](AdPresenter& presenter) { presenter.EndFullScreenAd(); });
    network.Note("close", format_);
    const detail::EventPlan plan = network.DrawEvent(Failures());
    network.Raise(plan, [&] { RaiseClosed(); });
    // Follows the closed event, so a format's per-showing callback is still installed while that
    // event is raised.
    ShowingEnded();
    MaybeRepeatAfterClose();
}

void FullScreenAd::CloseIfShowing() {
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(mutex_);
        if (state_ != State::Showing) return;
        generation = generation_;
    }
    // Close checks state and generation again under the lock, so a close that slips in between is
    // not repeated.
    Close(generation);
}

// Sends a viewer's click or close through the same queue as the simulated ones. The generation is
// read now, so an action meant for this ad is not applied to one loaded before the task runs.
void FullScreenAd::PostUserAction(void (FullScreenAd::*action)(std::uint64_t)) {
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(mutex_);
        generation = generation_;
    }
    std::weak_ptr<FullScreenAd> weak = weak_from_this();
    Network::Get().Post(0, [weak, generation, action] {
        if (auto self = weak.lock()) ((*self).*action)(generation);
    });
}

void FullScreenAd::UserClick() { PostUserAction(&FullScreenAd::Click); }
void FullScreenAd::UserClose() { PostUserAction(&FullScreenAd::Close); }

// ---- the formats ----

// Runs while the events are still members: RaiseClosed dispatches to this class's own.
StandardFullScreenAd::~StandardFullScreenAd() { CloseIfShowing(); }

void StandardFullScreenAd::ClearHandlers() {
    OnAdLoaded.Clear();
    OnAdFailedToLoad.Clear();
    OnAdOpening.Clear();
    OnAdDidRecordImpression.Clear();
    OnPaidEvent.Clear();
    OnAdLeavingApplication.Clear();
    OnAdFailedToShow.Clear();
    OnAdClosed.Clear();
}

InterstitialAd::InterstitialAd(Key, std::string adUnitId)
    : StandardFullScreenAd(AdFormat::Interstitial, std::move(adUnitId), ScreenOrientation::Portrait) {}

std::shared_ptr<InterstitialAd> InterstitialAd::Create(std::string adUnitId) {
    return std::make_shared<InterstitialAd>(Key{}, std::move(adUnitId));
}

RewardedAd::RewardedAd(Key, std::string adUnitId)
    : StandardFullScreenAd(AdFormat::Rewarded, std::move(adUnitId), ScreenOrientation::Portrait) {}

std::shared_ptr<RewardedAd> RewardedAd::Create(std::string adUnitId) {
    return std::make_shared<RewardedAd>(Key{}, std::move(adUnitId));
}

// The base version clears the events common to the standard formats; the reward event exists only
// here.
void RewardedAd::ClearHandlers() {
    StandardFullScreenAd::ClearHandlers();
    OnUserEarnedReward.Clear();
}

// The one format here whose orientation comes from the caller; the others pass Portrait.
AppOpenAd::AppOpenAd(Key, std::string adUnitId, ScreenOrientation orientation)
    : StandardFullScreenAd(AdFormat::AppOpen, std::move(adUnitId), orientation) {}

std::shared_ptr<AppOpenAd> AppOpenAd::Create(std::string adUnitId, ScreenOrientation orientation) {
    return std::make_shared<AppOpenAd>(Key{}, std::move(adUnitId), orientation);
}

RewardedInterstitialAd::RewardedInterstitialAd(Key, std::string adUnitId)
    : FullScreenAd(AdFormat::RewardedInterstitial, std::move(adUnitId), ScreenOrientation::Portrait) {}

// Needed besides the one in StandardFullScreenAd because this class derives from FullScreenAd
// directly; its own events and reward callback still exist at this point.
RewardedInterstitialAd::~RewardedInterstitialAd() { CloseIfShowing(); }

void RewardedInterstitialAd::Load(const std::string& adUnitId, const AdRequest& request, LoadCallback callback) {
    auto ad = std::make_shared<RewardedInterstitialAd>(Key{}, adUnitId);
    {
        std::lock_guard lock(ad->callbackMutex_);
        // Stored before StartLoad, so the answer cannot arrive without finding it.
        ad->loadCallback_ = std::move(callback);
    }
    // `ad` is the only owner here and ends with this function; keepAlive lets the posted task own
    // it until the answer is delivered.
    ad->StartLoad(request, true);
}

void RewardedInterstitialAd::Show(std::function<void(const Reward&)> onUserEarnedReward) {
    // Installed only when this showing begins: a refused show leaves the callback of a showing in
    // progress alone and keeps nothing of its own.
    StartShow([&] {
        std::lock_guard lock(callbackMutex_);
        rewardCallback_ = std::move(onUserEarnedReward);
    });
}

void RewardedInterstitialAd::ShowingEnded() {
    // The reward belongs to the showing that just closed; like the load callback, it usually
    // owns whatever owns this ad.
    std::function<void(const Reward&)> callback;
    {
        std::lock_guard lock(callbackMutex_);
        // Swapped out under the lock and destroyed after it, when the method returns.
        callback.swap(rewardCallback_);
    }
}

void RewardedInterstitialAd::RaiseLoaded() {
    LoadCallback callback;
    {
        std::lock_guard lock(callbackMutex_);
        // Copied, not taken: an injected duplicate of this answer reaches the caller again.
        // LoadAnswered drops the callback once the answer is complete.
        callback = loadCallback_;
    }
    // On success the caller receives a shared pointer and no error. Unless it keeps that pointer,
    // the ad goes away once the load task is finished.
    if (callback) callback(std::static_pointer_cast<RewardedInterstitialAd>(shared_from_this()), std::nullopt);
}

void RewardedInterstitialAd::RaiseFailedToLoad(const AdError& error) {
    LoadCallback callback;
    {
        std::lock_guard lock(callbackMutex_);
        callback = loadCallback_;
    }
    // A failure passes a null ad together with the error.
    if (callback) callback(nullptr, error);
}

void RewardedInterstitialAd::LoadAnswered() {
    // The callback usually owns whatever owns this ad (the caller's request and its record); kept
    // after its one answer, it would keep both alive for good.
    LoadCallback callback;
    {
        std::lock_guard lock(callbackMutex_);
        callback.swap(loadCallback_);
    }
    // `callback` is destroyed here, outside the lock: its captures may own this ad.
}

void RewardedInterstitialAd::RaiseReward(const Reward& reward) {
    std::function<void(const Reward&)> callback;
    {
        std::lock_guard lock(callbackMutex_);
        // Copied so that the call runs outside the lock and a repeated reward event finds the
        // callback again; ShowingEnded removes it after the close.
        callback = rewardCallback_;
    }
    if (callback) callback(reward);
}

void RewardedInterstitialAd::ClearHandlers() {
    OnAdDidPresentFullScreenContent.Clear();
    OnAdDidRecordImpression.Clear();
    OnPaidEvent.Clear();
    OnAdClicked.Clear();
    OnAdFailedToPresentFullScreenContent.Clear();
    OnAdDidDismissFullScreenContent.Clear();
    std::lock_guard lock(callbackMutex_);
    loadCallback_ = nullptr;
    rewardCallback_ = nullptr;
}

}  // namespace SandboxAds
