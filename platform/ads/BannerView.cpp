/*
 * Takes a banner from request to click through tasks posted to the Network. LoadAd draws a plan
 * and posts CompleteLoad; a filled answer leads to Display, which hands the presenter a BannerInfo
 * and, once per ad, posts the impression and paid events and perhaps a simulated click. Tasks hold
 * the view weakly, and those tied to one ad also carry its generation, so they do nothing once the
 * view is gone or the ad replaced. State changes under mutex_, which is released before events are
 * raised, so a handler may call back into the view.
 */
#include "platform/ads/BannerView.h"

#include <atomic>

#include <spdlog/spdlog.h>

#include "platform/ads/SandboxNetwork.h"

namespace SandboxAds {

using detail::Network;

namespace {
// Atomic, so views built on different threads still get distinct handles.
std::atomic<std::uint64_t> gNextHandle{1};
}

BannerView::BannerView(Key, std::string adUnitId, AdSize size, AdPosition position)
    : adUnitId_(std::move(adUnitId)), size_(size), handle_(gNextHandle++), position_(position) {}

BannerView::~BannerView() {
    Network::Get().UnregisterBanner(handle_);
    // The view is gone: take it off the screen if it was there.
    bool visible = false;
    {
        std::lock_guard lock(mutex_);
        visible = loaded_ && !hidden_ && !destroyed_;
    }
    if (visible) {
        // The handle is copied because the lambda must not refer to a view that is being
        // destroyed.
        const std::uint64_t handle = handle_;
        Network::Get().Present([handle](AdPresenter& presenter) { presenter.HideBanner(handle); });
    }
}

std::shared_ptr<BannerView> BannerView::Create(std::string adUnitId, AdSize size, AdPosition position) {
    // make_shared needs a public constructor; the private Key type keeps outside code from calling
    // it directly. Having a shared_ptr owner is also what makes weak_from_this work in the later
    // calls.
    auto banner = std::make_shared<BannerView>(Key{}, std::move(adUnitId), size, position);
    Network::Get().RegisterBanner(banner->Handle(), banner);
    return banner;
}

AdPosition BannerView::GetPosition() const {
    std::lock_guard lock(mutex_);
    return position_;
}

bool BannerView::IsLoaded() const {
    std::lock_guard lock(mutex_);
    return loaded_ && !destroyed_;
}

bool BannerView::IsVisible() const {
    std::lock_guard lock(mutex_);
    return loaded_ && !hidden_ && !destroyed_;
}

bool BannerView::IsDestroyed() const {
    std::lock_guard lock(mutex_);
    return destroyed_;
}

float BannerView::GetHeightInPixels() const {
    // Computed from the size and the current screen, so it needs no loaded ad: 320 x 50 dp at
    // density 3 reports 150 as long as the screen is at least that high.
    return static_cast<float>(BannerRect(GetPosition(), size_, Network::Get().Screen()).height);
}

float BannerView::GetWidthInPixels() const {
    return static_cast<float>(BannerRect(GetPosition(), size_, Network::Get().Screen()).width);
}

std::optional<ResponseInfo> BannerView::GetResponseInfo() const {
    std::lock_guard lock(mutex_);
    return response_;
}

void BannerView::LoadAd(const AdRequest& /*request*/) {
    Network& network = Network::Get();
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(mutex_);
        if (destroyed_) {
            spdlog::warn("[ads] banner {}: LoadAd after Destroy ignored", adUnitId_);
            return;
        }
        if (loading_) {
            spdlog::warn("[ads] banner {}: LoadAd ignored while a request is in flight", adUnitId_);
            return;
        }
        loading_ = true;
        // Adds one request in flight. CompleteLoad or Destroy takes it back; both test and clear
        // loading_ under the lock, so only one of them does.
        network.CountSupply(AdFormat::Banner, 1, 0, "load");
        // Read without raising it: the ad on screen keeps its pending events and clicks while a
        // refresh is under way.
        generation = generation_;
    }
    // The outcome is fixed here, at request time; latencyMs only delays its delivery.
    const detail::LoadPlan plan = network.DrawLoad(network.Profile().Resolve(AdFormat::Banner, adUnitId_));
    std::weak_ptr<BannerView> weak = weak_from_this();
    network.Post(plan.latencyMs, [weak, generation, plan] {
        if (auto self = weak.lock()) self->CompleteLoad(generation, plan);
    });
}

void BannerView::CompleteLoad(std::uint64_t generation, const detail::LoadPlan& plan) {
    {
        std::lock_guard lock(mutex_);
        if (destroyed_ || generation != generation_ || !loading_) return;
        loading_ = false;
        Network::Get().CountSupply(AdFormat::Banner, -1, 0, "answer");
        // Tasks posted for the replaced ad stop at this: an impression task holding 3 finds 4 and
        // returns without raising.
        ++generation_;
        response_ = ResponseInfo(plan.filled ? plan.adapterClassName : std::string(), plan.responseId, plan.testAd);
        behaviour_ = plan.behaviour;
        if (plan.filled) {
            // A failed refresh keeps the ad that is on screen; a filled one replaces it.
            loaded_ = true;
            // Makes the next Display count an impression for the new ad.
            impressionRecorded_ = false;
            valueMicros_ = plan.valueMicros;
        }
    }
    Network& network = Network::Get();
    // Comes before Display, so the app hears of the load before the ad's impression. The lambda
    // borrows `this` and plan, which the posted task keeps alive only for the length of this call.
    network.Raise(plan.event, [this, &plan] {
        if (plan.filled) OnAdLoaded.Raise();
        else OnAdFailedToLoad.Raise(plan.error);
    });
    if (plan.filled) Display();
}

void BannerView::Display() {
    Network& network = Network::Get();
    BannerInfo info;
    bool recordImpression = false;
    std::uint64_t generation = 0;
    AdUnitBehaviour behaviour;
    std::int64_t valueMicros = 0;
    {
        std::lock_guard lock(mutex_);
        // A view hidden while loading stops here; the later Show calls Display again and the
        // impression is recorded then.
        if (!loaded_ || hidden_ || destroyed_) return;
        info.handle = handle_;
        info.adUnitId = adUnitId_;
        info.position = position_;
        info.size = size_;
        info.rect = BannerRect(position_, size_, network.Screen());
        if (response_) {
            info.adapterClassName = response_->GetMediationAdapterClassName();
            info.testAd = response_->IsTestAd();
        }
        recordImpression = !impressionRecorded_;
        // Tested and set in one locked section, so two overlapping Display calls cannot both
        // record the ad.
        impressionRecorded_ = true;
        generation = generation_;
        behaviour = behaviour_;
        valueMicros = valueMicros_;
    }
    network.Present([info](AdPresenter& presenter) { presenter.ShowBanner(info); });
    if (!recordImpression) return;

    std::weak_ptr<BannerView> weak = weak_from_this();
    const detail::EventPlan impression = network.DrawEvent(behaviour.failures);
    const detail::EventPlan paid = network.DrawEvent(behaviour.failures);
    const AdValueEventArgs value{AdValue(valueMicros, behaviour.precision, behaviour.currency)};
    // Posted even with no delay, so that Show or SetPosition does not raise events from inside the
    // caller's own call.
    network.Post(0, [weak, generation, impression, paid, value] {
        auto self = weak.lock();
        if (!self) return;
        {
            std::lock_guard lock(self->mutex_);
            if (self->destroyed_ || self->generation_ != generation) return;
        }
        Network::Get().Raise(impression, [&] { self->OnAdDidRecordImpression.Raise(); });
        bool first = true;  // the ledger counts one paid impression per banner ad on screen
        Network::Get().Raise(paid, [&] {
            self->OnPaidEvent.Raise(value);
            // Without a subscriber nothing is noted and `first` stays true; if Raise repeats the
            // event, only the first noted delivery is marked as first.
            if (self->OnPaidEvent.Empty()) return;
            Network::Get().Note("paid", AdFormat::Banner, first ? R"("first":true)" : R"("first":false)");
            first = false;
        });
    });
    // With an interactive presenter clicks arrive through UserClick; otherwise one may be drawn by
    // chance.
    const bool interactive = network.Presenter()->IsInteractive();
    if (!interactive && network.DrawChance(behaviour.viewer.click)) {
        const ValueRange& after = behaviour.viewer.clickAfterSeconds;
        // Converts seconds to milliseconds: a range of 2 to 5 becomes 2000 to 5000.
        network.Post(network.DrawMillis({after.min * 1000.0, after.max * 1000.0}), [weak, generation] {
            if (auto self = weak.lock()) self->Click(generation);
        });
    }
}

void BannerView::Click(std::uint64_t generation) {
    AdUnitBehaviour behaviour;
    {
        std::lock_guard lock(mutex_);
        // Hiding the banner before a simulated click falls due cancels that click.
        if (destroyed_ || hidden_ || !loaded_ || generation != generation_) return;
        behaviour = behaviour_;
    }
    Network& network = Network::Get();
    const detail::EventPlan opening = network.DrawEvent(behaviour.failures);
    const detail::EventPlan leaving = network.DrawEvent(behaviour.failures);
    network.Raise(opening, [this] { OnAdOpening.Raise(); });
    network.Raise(leaving, [this] { OnAdLeavingApplication.Raise(); });
    // The viewer comes back from the advertiser's page after a while.
    const detail::EventPlan closed = network.DrawEvent(behaviour.failures);
    std::weak_ptr<BannerView> weak = weak_from_this();
    // Not tied to the generation: a refresh that arrives while the viewer is away must not swallow
    // OnAdClosed. Only Destroy or the end of the view does.
    network.Post(network.DrawMillis(behaviour.viewer.closeDelayMs), [weak, closed] {
        if (auto self = weak.lock()) {
            if (self->IsDestroyed()) return;
            Network::Get().Raise(closed, [&] { self->OnAdClosed.Raise(); });
        }
    });
}

void BannerView::UserClick() {
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(mutex_);
        // Taken at the moment of the click, so a click on an ad that is replaced before the task
        // runs is not credited to the new one.
        generation = generation_;
    }
    std::weak_ptr<BannerView> weak = weak_from_this();
    Network::Get().Post(0, [weak, generation] {
        if (auto self = weak.lock()) self->Click(generation);
    });
}

void BannerView::Show() {
    {
        std::lock_guard lock(mutex_);
        if (destroyed_) return;
        // On a view without an ad this is all Show does; the ad then appears when its load
        // completes.
        hidden_ = false;
    }
    Display();
}

void BannerView::Hide() {
    bool wasVisible = false;
    {
        std::lock_guard lock(mutex_);
        if (destroyed_) return;
        // Keeps a second Hide, or one before the first fill, from sending HideBanner for something
        // not on screen.
        wasVisible = loaded_ && !hidden_;
        hidden_ = true;
    }
    if (wasVisible) {
        const std::uint64_t handle = handle_;
        Network::Get().Present([handle](AdPresenter& presenter) { presenter.HideBanner(handle); });
    }
}

void BannerView::SetPosition(AdPosition position) {
    bool visible = false;
    {
        std::lock_guard lock(mutex_);
        // Stored even while nothing is visible; the next Display uses it.
        position_ = position;
        visible = loaded_ && !hidden_ && !destroyed_;
    }
    if (visible) Display();  // impression already recorded: only moves the view
}

// Final: a second call returns at once, and later LoadAd, Show and Hide calls are ignored. No
// event announces the removal.
void BannerView::Destroy() {
    bool wasVisible = false;
    {
        std::lock_guard lock(mutex_);
        if (destroyed_) return;
        wasVisible = loaded_ && !hidden_;
        if (loading_) Network::Get().CountSupply(AdFormat::Banner, -1, 0, "release");
        destroyed_ = true;
        loaded_ = false;
        loading_ = false;
        // Turns a pending answer, impression or click into a no-op.
        ++generation_;
    }
    if (wasVisible) {
        const std::uint64_t handle = handle_;
        Network::Get().Present([handle](AdPresenter& presenter) { presenter.HideBanner(handle); });
    }
    Network::Get().UnregisterBanner(handle_);
    ClearHandlers();
}

void BannerView::ClearHandlers() {
    OnAdLoaded.Clear();
    OnAdFailedToLoad.Clear();
    OnAdDidRecordImpression.Clear();
    OnPaidEvent.Clear();
    OnAdOpening.Clear();
    OnAdLeavingApplication.Clear();
    OnAdClosed.Clear();
}

}  // namespace SandboxAds
