/*
 * Holds the process-wide state of a simulated ad network and draws what happens to each load,
 * showing and initialisation; the static Sandbox and MobileAds calls are thin fronts over it.
 * Outcomes come from one seeded generator and are fixed up front as plans, while delayed work is
 * posted to a scheduler that runs it on the SDK thread or in a later Step. One non-recursive mutex
 * guards the state: most methods lock it themselves, whereas EnsureStarted, DrawResponseIdLocked
 * and NoteLocked expect it held. Event handlers, presenters and banners are called only after it
 * is released, because they may call back in.
 */
#include "platform/ads/SandboxNetwork.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include <unistd.h>

#include <spdlog/spdlog.h>

#include "engine/core/Clock.h"
#include "platform/ads/BannerView.h"
#include "platform/ads/FullScreenAd.h"
#include "platform/ads/HeadlessAdPresenter.h"
#include "platform/ads/MobileAds.h"
#include "platform/ads/MobileAdsEventExecutor.h"
#include "platform/ads/PartnerAdSettings.h"

namespace SandboxAds {
namespace detail {

// The local static is built on first use, and the language makes that construction thread-safe.
Network& Network::Get() {
    static Network network;
    return network;
}

Network::Network() = default;

// Sets only the members below; the profile, screen and the rest keep their current values.
// Shutdown clears started_, so a later call that gets here, such as Mode(), brings up a threaded
// network again.
void Network::EnsureStarted() {
    // Called with mutex_ held: the first use without Start runs threaded with the defaults.
    if (started_) return;
    started_ = true;
    mode_ = DeliveryMode::Threaded;
    rng_.seed(std::random_device{}());
    scheduler_ = std::make_shared<AdScheduler>(AdScheduler::Mode::Threaded);
    presenter_ = std::make_shared<HeadlessAdPresenter>();
}

// Between the two locked sections scheduler_ is empty while started_ may still be true, which is
// why no ad call may be in progress during a restart.
void Network::Start(SandboxOptions options) {
    std::shared_ptr<AdScheduler> old;
    {
        std::lock_guard lock(mutex_);
        old = std::move(scheduler_);
    }
    // Joining under mutex_ would deadlock, since a task still running on that thread may be
    // waiting for the same mutex.
    old.reset();  // joins the old SDK thread outside the lock; its pending events are dropped
    // Comes after the join, so actions queued by the old thread's last task are dropped too.
    MobileAdsEventExecutor::Clear();
    PartnerAdSettings::ClearTestDevices();

    // Picked before options.profile is moved from further down.
    std::uint64_t seed = 1;
    if (options.seed) seed = *options.seed;
    else if (options.profile.Seed()) seed = *options.profile.Seed();
    else if (options.mode == DeliveryMode::Threaded) seed = std::random_device{}();

    std::lock_guard lock(mutex_);
    started_ = true;
    mode_ = options.mode;
    profile_ = std::move(options.profile);
    rng_.seed(seed);
    scheduler_ = std::make_shared<AdScheduler>(mode_ == DeliveryMode::Threaded ? AdScheduler::Mode::Threaded
                                                                               : AdScheduler::Mode::Stepped);
    presenter_ = options.presenter ? std::move(options.presenter) : std::make_shared<HeadlessAdPresenter>();
    screen_ = options.screen;
    showing_.reset();
    // With the raw pointer cleared, a late EndFullScreen from an ad of the previous run matches
    // nothing and cannot free a new ad's slot.
    showingRaw_ = nullptr;
    showingInfo_.reset();
    banners_.clear();
    requestConfiguration_ = RequestConfiguration();
    pauseOnBackground_ = false;
    initialization_.reset();
    // Counting starts again, so the profile's slow first initialisation can happen once more after
    // each Start.
    initializeCalls_ = 0;
    supply_.clear();
    // Assigning a fresh stream closes the previous ledger, and the new run has none unless a path
    // is given.
    ledger_ = std::ofstream();
    if (!options.ledgerFile.empty()) {
        std::error_code ec;
        // The error code is not examined: a directory that could not be made shows up as a failed
        // open, which is only logged, and the network then runs without a ledger.
        std::filesystem::create_directories(options.ledgerFile.parent_path(), ec);
        ledger_.open(options.ledgerFile, std::ios::app | std::ios::binary);
        if (!ledger_) spdlog::warn("[ads] cannot write the sandbox ledger {}", options.ledgerFile.string());
    }
}

void Network::Shutdown() {
    std::shared_ptr<AdScheduler> old;
    {
        std::lock_guard lock(mutex_);
        old = std::move(scheduler_);
        // Cleared under the same lock that takes the scheduler away, so the next use builds a new
        // one instead of finding a null pointer.
        started_ = false;
    }
    old.reset();
    MobileAdsEventExecutor::Clear();
}

DeliveryMode Network::Mode() {
    std::lock_guard lock(mutex_);
    EnsureStarted();
    return mode_;
}

// Returns a copy, so callers can loop over it while calling methods that lock mutex_.
AdProfile Network::Profile() {
    std::lock_guard lock(mutex_);
    EnsureStarted();
    return profile_;
}

std::shared_ptr<AdPresenter> Network::Presenter() {
    std::lock_guard lock(mutex_);
    EnsureStarted();
    return presenter_;
}

ScreenMetrics Network::Screen() {
    std::lock_guard lock(mutex_);
    return screen_;
}

void Network::SetScreen(const ScreenMetrics& screen) {
    std::lock_guard lock(mutex_);
    screen_ = screen;
}

std::int64_t Network::Now() const { return Clock::Get().MonotonicMillis(); }

// The returned shared_ptr keeps the scheduler alive for the caller's use of it after mutex_ is
// released.
std::shared_ptr<AdScheduler> Network::Scheduler() {
    std::lock_guard lock(mutex_);
    EnsureStarted();
    return scheduler_;
}

// The scheduler takes absolute due times. A negative delay counts as zero: at clock 5000 a delay
// of -20 is due at 5000, not 4980.
void Network::Post(std::int64_t delayMs, std::function<void()> task) {
    Scheduler()->Post(Now() + std::max<std::int64_t>(0, delayMs), std::move(task));
}

std::size_t Network::Step(std::int64_t nowMillis) { return Scheduler()->RunDue(nowMillis); }

std::size_t Network::Pending() { return Scheduler()->Pending(); }

// A duplicated event is noted in the ledger once, however many times it is raised. The
// foreign-thread plan has no effect on the SDK thread, where handlers are called directly.
void Network::Raise(const EventPlan& plan, const std::function<void()>& raise) {
    if (plan.times > 1) Note("fault", std::nullopt, R"("kind":"duplicate_event")");
    for (int i = 0; i < plan.times; ++i) {
        if (plan.foreignThread && !AdScheduler::OnSdkThread()) {
            // The caller blocks until the handler returns, so a handler must not wait for the
            // thread that is stepping the network.
            std::thread(raise).join();  // joined at once: the order of events stays deterministic
        } else {
            raise();
        }
    }
}

void Network::Present(std::function<void(AdPresenter&)> call) {
    std::shared_ptr<AdPresenter> presenter = Presenter();
    if (!presenter) return;
    if (AdScheduler::OnSdkThread()) {
        // The action owns a reference to the presenter, so it stays valid until the main thread
        // gets to it, even if the network has switched presenters.
        MobileAdsEventExecutor::ExecuteInUpdate([presenter, call = std::move(call)] { call(*presenter); });
    } else {
        call(*presenter);
    }
}

// The draw lies in [0, 1), so 0 never succeeds and 1 does. It consumes randomness even for those
// two, so adding or reordering draws changes later results for the same seed.
bool Network::DrawChance(double probability) {
    std::lock_guard lock(mutex_);
    EnsureStarted();
    return std::uniform_real_distribution<double>(0.0, 1.0)(rng_) < probability;
}

std::int64_t Network::DrawMillis(const ValueRange& range) {
    std::lock_guard lock(mutex_);
    EnsureStarted();
    // The distribution excludes its upper bound; nextafter moves that bound one step up so
    // range.max can be drawn and a fixed range such as {200, 200} yields 200. range.min must not
    // exceed range.max.
    return std::llround(std::uniform_real_distribution<double>(range.min, std::nextafter(range.max, 1e300))(rng_));
}

// A zero rate skips the draw altogether, so a profile without these injections leaves the random
// sequence untouched here.
EventPlan Network::DrawEvent(const FailureInjection& failures) {
    EventPlan plan;
    if (failures.duplicateEventRate > 0.0 && DrawChance(failures.duplicateEventRate)) plan.times = 2;
    if (failures.foreignThreadRate > 0.0 && DrawChance(failures.foreignThreadRate)) plan.foreignThread = true;
    return plan;
}

// Call with mutex_ held. One 64-bit draw gives 16 hex digits, lowest four bits first: 0x1A becomes
// "a1" followed by 14 zeros.
std::string Network::DrawResponseIdLocked() {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string id;
    std::uint64_t bits = rng_();
    for (int i = 0; i < 16; ++i, bits >>= 4) id.push_back(kHex[bits & 0xF]);
    return id;
}

LoadPlan Network::DrawLoad(const AdUnitBehaviour& behaviour) {
    LoadPlan plan;
    plan.behaviour = behaviour;
    // These three draws lock mutex_ themselves, so they must come before the lock below.
    plan.latencyMs = DrawMillis(behaviour.latencyMs);
    plan.filled = DrawChance(behaviour.fillRate);
    plan.event = DrawEvent(behaviour.failures);

    std::lock_guard lock(mutex_);
    plan.responseId = DrawResponseIdLocked();
    // The load counts as a test ad when the profile's device id is among the registered test
    // devices at this moment; later configuration changes do not alter the plan.
    plan.testAd = std::find(requestConfiguration_.TestDeviceIds().begin(), requestConfiguration_.TestDeviceIds().end(),
                            profile_.DeviceId()) != requestConfiguration_.TestDeviceIds().end();
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    if (!plan.filled) {
        const auto& errors = behaviour.errors;
        // Each listed error is equally likely: with 3 errors a draw of 0.7 gives 2.1, so index 2.
        // The modulo keeps the index in range should the product round up to the size.
        plan.error =
            errors.empty()
                ? AdError(AdErrorCode::NoFill, "No fill.")
                : errors[static_cast<std::size_t>(unit(rng_) * static_cast<double>(errors.size())) % errors.size()];
        return plan;
    }
    // Adapters that reported NotReady at initialisation cannot fill; fall back to the whole mix
    // if that leaves nobody.
    std::vector<AdapterWeight> mix;
    // Adapters with no known status are kept, so before the first initialisation report every
    // adapter with a positive weight takes part.
    for (const AdapterWeight& adapter : behaviour.adapters) {
        const AdapterStatus* status = initialization_ ? initialization_->GetAdapterStatusForClassName(adapter.className)
                                                      : nullptr;
        if (adapter.weight > 0.0 && (!status || status->state == AdapterState::Ready)) mix.push_back(adapter);
    }
    if (mix.empty()) mix = behaviour.adapters;
    double total = 0.0;
    for (const AdapterWeight& adapter : mix) total += adapter.weight;
    double pick = unit(rng_) * total;
    // The last adapter is the default for when rounding carries the pick past the end, or when all
    // weights are zero and no comparison below succeeds.
    plan.adapterClassName = mix.empty() ? AdProfile::kDirectAdapterClassName : mix.back().className;
    // Walks the weights, subtracting each one passed. With weights 50, 30, 20 and a pick of 60,
    // the first leaves 10, which is below 30, so the second adapter wins.
    for (const AdapterWeight& adapter : mix) {
        if (pick < adapter.weight) {
            plan.adapterClassName = adapter.className;
            break;
        }
        pick -= adapter.weight;
    }
    // eCPM is currency per 1000 impressions: one impression is eCPM / 1000 units = eCPM * 1000 micros.
    const double ecpm = std::uniform_real_distribution<double>(behaviour.ecpm.min,
                                                               std::nextafter(behaviour.ecpm.max, 1e300))(rng_);
    // An eCPM of 2.5 gives 2500 micros, that is 0.0025 currency units for this impression.
    plan.valueMicros = std::llround(ecpm * 1000.0);
    return plan;
}

// Each of the seven events gets its own injection draw, also when the show fails, so one of them
// can be duplicated while the others are not.
ShowPlan Network::DrawShow(const AdUnitBehaviour& behaviour) {
    ShowPlan plan;
    const FailureInjection& failures = behaviour.failures;
    plan.showFails = failures.showFailureRate > 0.0 && DrawChance(failures.showFailureRate);
    for (EventPlan* event :
         {&plan.opened, &plan.impression, &plan.paid, &plan.click, &plan.reward, &plan.closed, &plan.failed})
        *event = DrawEvent(failures);
    // A failed show has no viewer, so the close and click fields keep their defaults.
    if (plan.showFails) return plan;

    const ViewerBehaviour& viewer = behaviour.viewer;
    const auto durationMs = static_cast<std::int64_t>(std::llround(behaviour.durationSeconds * 1000.0));
    if (DrawChance(viewer.watchToEnd)) {
        // Times count from the start of the showing: a 30 s ad with a 1200 ms close delay closes
        // at 31200.
        plan.closeAtMs = durationMs + DrawMillis(viewer.closeDelayMs);
    } else {
        // Skipping means leaving before the countdown ends, so a skipped rewarded ad earns nothing.
        const std::int64_t skipAt = DrawMillis(
            {viewer.skipAfterSeconds.min * 1000.0, viewer.skipAfterSeconds.max * 1000.0});
        // For a 30 s ad a drawn skip at 45000 is cut to 29999. The inner max keeps the upper bound
        // from falling below 0 for an ad of zero duration, as clamp requires.
        plan.closeAtMs = std::clamp<std::int64_t>(skipAt, 0, std::max<std::int64_t>(0, durationMs - 1));
    }
    plan.clicks = DrawChance(viewer.click);
    if (plan.clicks) {
        const std::int64_t clickAt = DrawMillis(
            {viewer.clickAfterSeconds.min * 1000.0, viewer.clickAfterSeconds.max * 1000.0});
        // A click cannot come after the ad has closed, so a later draw is pulled back to the
        // closing time.
        plan.clickAtMs = std::min(clickAt, plan.closeAtMs);
    }
    plan.closes = !(failures.neverCloseRate > 0.0 && DrawChance(failures.neverCloseRate));
    return plan;
}

InitializationStatus Network::DrawInitialization(std::int64_t& completeAfterMs) {
    const std::vector<InitAdapterSpec> specs = Profile().InitAdapters();
    InitializationStatus::AdapterStatusMap map;
    completeAfterMs = 0;
    for (const InitAdapterSpec& spec : specs) {
        AdapterStatus status;
        status.latency = static_cast<int>(DrawMillis(spec.latencyMs));
        const bool ready = DrawChance(spec.readyRate);
        status.state = ready ? AdapterState::Ready : AdapterState::NotReady;
        status.description = ready ? spec.description : spec.notReadyDescription;
        // The report waits for the slowest adapter: latencies of 120, 450 and 300 ms complete
        // after 450. With no adapters it stays 0.
        completeAfterMs = std::max<std::int64_t>(completeAfterMs, status.latency);
        map.emplace_back(spec.className, std::move(status));
    }
    return InitializationStatus(std::move(map));
}

bool Network::BeginFullScreen(const std::shared_ptr<FullScreenAd>& ad, const FullScreenAdInfo& info) {
    std::lock_guard lock(mutex_);
    // An ad destroyed while showing leaves an expired weak_ptr, which counts as a free slot. An ad
    // that is still up is refused a second time as well.
    if (showingRaw_ != nullptr && !showing_.expired()) return false;
    showing_ = ad;
    showingRaw_ = ad.get();
    showingInfo_ = info;
    return true;
}

void Network::EndFullScreen(const FullScreenAd* ad) {
    std::lock_guard lock(mutex_);
    // Only the ad that holds the slot can free it. The comparison is by address and never
    // dereferences, so it also works once showing_ has expired.
    if (showingRaw_ != ad) return;
    showing_.reset();
    showingRaw_ = nullptr;
    showingInfo_.reset();
}

std::optional<FullScreenAdInfo> Network::ShowingInfo() {
    std::lock_guard lock(mutex_);
    // showingInfo_ can outlive an ad that was destroyed without ending its showing, so the ad
    // itself is checked first.
    if (showing_.expired()) return std::nullopt;
    return showingInfo_;
}

std::shared_ptr<FullScreenAd> Network::ShowingAd() {
    std::lock_guard lock(mutex_);
    return showing_.lock();
}

// Only a weak reference is stored: registering does not keep the banner alive, and registering a
// handle again replaces its entry.
void Network::RegisterBanner(std::uint64_t handle, const std::shared_ptr<BannerView>& banner) {
    std::lock_guard lock(mutex_);
    banners_[handle] = banner;
}

void Network::UnregisterBanner(std::uint64_t handle) {
    std::lock_guard lock(mutex_);
    banners_.erase(handle);
}

std::shared_ptr<BannerView> Network::FindBanner(std::uint64_t handle) {
    std::lock_guard lock(mutex_);
    const auto it = banners_.find(handle);
    return it == banners_.end() ? nullptr : it->second.lock();
}

// Hands out owning references, so callers can use the banners after the lock is released; entries
// whose banner is gone are skipped.
std::vector<std::shared_ptr<BannerView>> Network::Banners() {
    std::lock_guard lock(mutex_);
    std::vector<std::shared_ptr<BannerView>> out;
    for (const auto& [handle, weak] : banners_)
        if (auto banner = weak.lock()) out.push_back(std::move(banner));
    return out;
}

void Network::SetRequestConfiguration(const RequestConfiguration& config) {
    std::lock_guard lock(mutex_);
    requestConfiguration_ = config;
}

RequestConfiguration Network::GetRequestConfiguration() {
    std::lock_guard lock(mutex_);
    return requestConfiguration_;
}

void Network::SetPauseOnBackground(bool pause) {
    std::lock_guard lock(mutex_);
    pauseOnBackground_ = pause;
}

bool Network::PauseOnBackground() {
    std::lock_guard lock(mutex_);
    return pauseOnBackground_;
}

void Network::SetInitialization(const InitializationStatus& status) {
    std::lock_guard lock(mutex_);
    initialization_ = status;
}

std::optional<InitializationStatus> Network::Initialization() {
    std::lock_guard lock(mutex_);
    return initialization_;
}

int Network::CountInitializeCall() {
    std::lock_guard lock(mutex_);
    return ++initializeCalls_;
}

void Network::CountSupply(AdFormat format, int dLoading, int dCached, const char* what) {
    std::lock_guard lock(mutex_);
    FormatSupply& s = supply_[format];
    // Clamped because an ad from before a Start may report its end after the counts were cleared:
    // 0 loading with a change of -1 stays 0.
    s.loading = std::max(0, s.loading + dLoading);
    s.cached = std::max(0, s.cached + dCached);
    // Written under the same lock as the change, so ledger lines appear in the order the counts
    // changed.
    NoteLocked(what, format, "\"loading\":" + std::to_string(s.loading) + ",\"cached\":" + std::to_string(s.cached));
}

FormatSupply Network::Supply(AdFormat format) {
    std::lock_guard lock(mutex_);
    const auto it = supply_.find(format);
    return it == supply_.end() ? FormatSupply{} : it->second;
}

void Network::Note(const char* kind, std::optional<AdFormat> format, const std::string& fieldsJson) {
    std::lock_guard lock(mutex_);
    NoteLocked(kind, format, fieldsJson);
}

// Call with mutex_ held. fieldsJson is pasted in unescaped, so it must already be valid
// "key":value text without braces. A duplicate event gives
// {"pid":4242,"mono":1500,"k":"fault","kind":"duplicate_event"}.
void Network::NoteLocked(const char* kind, std::optional<AdFormat> format, const std::string& fieldsJson) {
    if (!ledger_.is_open()) return;
    std::string line = "{\"pid\":" + std::to_string(::getpid()) + ",\"mono\":" + std::to_string(Now()) + ",\"k\":\"" +
                       kind + "\"";
    if (format) line += ",\"f\":\"" + std::string(AdFormatKey(*format)) + "\"";
    if (!fieldsJson.empty()) line += "," + fieldsJson;
    line += "}\n";
    ledger_ << line;
    ledger_.flush();  // read by the soak checker, also after a crash
}

}  // namespace detail

// ---- Sandbox ----

void Sandbox::Start(SandboxOptions options) { detail::Network::Get().Start(std::move(options)); }
void Sandbox::Shutdown() { detail::Network::Get().Shutdown(); }
DeliveryMode Sandbox::Mode() { return detail::Network::Get().Mode(); }
AdProfile Sandbox::Profile() { return detail::Network::Get().Profile(); }
std::shared_ptr<AdPresenter> Sandbox::Presenter() { return detail::Network::Get().Presenter(); }
ScreenMetrics Sandbox::Screen() { return detail::Network::Get().Screen(); }
void Sandbox::SetScreen(const ScreenMetrics& screen) { detail::Network::Get().SetScreen(screen); }
std::size_t Sandbox::Step() { return Step(Clock::Get().MonotonicMillis()); }
std::size_t Sandbox::Step(std::int64_t nowMillis) { return detail::Network::Get().Step(nowMillis); }
std::size_t Sandbox::PendingEvents() { return detail::Network::Get().Pending(); }
std::optional<FullScreenAdInfo> Sandbox::ShowingFullScreenAd() { return detail::Network::Get().ShowingInfo(); }
FormatSupply Sandbox::Supply(AdFormat format) { return detail::Network::Get().Supply(format); }
void Sandbox::Annotate(const char* kind, const std::string& fieldsJson) {
    detail::Network::Get().Note(kind, std::nullopt, fieldsJson);
}

int Sandbox::VisibleBanners() {
    int visible = 0;
    // IsVisible runs without the network's mutex_, on references that keep each banner alive for
    // the loop.
    for (const auto& banner : detail::Network::Get().Banners()) visible += banner->IsVisible() ? 1 : 0;
    return visible;
}

void Sandbox::OnFrame() {
    // Stepping comes first so that actions queued by this frame's events are already waiting when
    // the executor updates.
    if (Mode() == DeliveryMode::Stepped) Step();
    MobileAdsEventExecutor::Update();
}

void Sandbox::ClickFullScreenAd() {
    // The local shared_ptr keeps the ad alive through the call; with nothing showing this does
    // nothing, and the close and banner variants behave alike.
    if (auto ad = detail::Network::Get().ShowingAd()) ad->UserClick();
}

void Sandbox::CloseFullScreenAd() {
    if (auto ad = detail::Network::Get().ShowingAd()) ad->UserClose();
}

void Sandbox::ClickBanner(std::uint64_t handle) {
    if (auto banner = detail::Network::Get().FindBanner(handle)) banner->UserClick();
}

// ---- MobileAds ----

void MobileAds::Initialize(std::function<void(const InitializationStatus&)> onComplete) {
    detail::Network& network = detail::Network::Get();
    std::int64_t after = 0;
    // The outcome is drawn now but stored only when the posted task runs, so until then
    // LastInitializationStatus still returns the earlier report or nothing.
    InitializationStatus status = network.DrawInitialization(after);
    const int call = network.CountInitializeCall();
    const std::optional<ValueRange> slow = call == 1 ? network.Profile().SlowFirstInit() : std::nullopt;
    if (slow) {
        // A slow start: this first report comes late, and with the network itself not ready.
        after = network.DrawMillis(*slow);
        // Works on a copy of the map, and a new status is built from it below; only the main
        // adapter's entry changes.
        InitializationStatus::AdapterStatusMap map = status.GetAdapterStatusMap();
        for (auto& [className, adapter] : map) {
            if (className != AdProfile::kMainAdapterClassName) continue;
            adapter.state = AdapterState::NotReady;
            adapter.description = "Initialization timed out.";
        }
        status = InitializationStatus(std::move(map));
        network.Note("fault", std::nullopt, R"("kind":"slow_first_init")");
    }
    network.Post(after, [status = std::move(status), onComplete = std::move(onComplete), call,
                         slow = slow.has_value()] {
        detail::Network& net = detail::Network::Get();
        const AdapterStatus* main = status.GetAdapterStatusForClassName(AdProfile::kMainAdapterClassName);
        const bool ready = main != nullptr && main->state == AdapterState::Ready;
        // Read before SetInitialization overwrites it, to detect a ready network going back to not
        // ready. If call 1 is slow and lands at 8000 ms while call 2 landed ready at 400 ms, call
        // 1's report arrives last and replaces it.
        const std::optional<InitializationStatus> before = net.Initialization();
        const AdapterStatus* mainBefore = before
                                              ? before->GetAdapterStatusForClassName(AdProfile::kMainAdapterClassName)
                                              : nullptr;
        if (!ready && mainBefore != nullptr && mainBefore->state == AdapterState::Ready)
            net.Note("fault", std::nullopt, R"("kind":"late_not_ready")");
        net.Note("init", std::nullopt,
                 "\"call\":" + std::to_string(call) + ",\"main_ready\":" + (ready ? "true" : "false") +
                     ",\"slow\":" + (slow ? "true" : "false"));
        // Stored before the callback runs, so LastInitializationStatus called from inside
        // onComplete already has a report.
        net.SetInitialization(status);
        spdlog::debug("[ads] initialisation complete, {} adapters", status.GetAdapterStatusMap().size());
        if (onComplete) onComplete(status);
    });
}

std::optional<InitializationStatus> MobileAds::LastInitializationStatus() {
    return detail::Network::Get().Initialization();
}

void MobileAds::SetRequestConfiguration(const RequestConfiguration& configuration) {
    detail::Network::Get().SetRequestConfiguration(configuration);
}

RequestConfiguration MobileAds::GetRequestConfiguration() { return detail::Network::Get().GetRequestConfiguration(); }

void MobileAds::SetIosAppPauseOnBackground(bool pause) { detail::Network::Get().SetPauseOnBackground(pause); }
bool MobileAds::IosAppPauseOnBackground() { return detail::Network::Get().PauseOnBackground(); }

void MobileAds::OpenAdInspector(std::function<void(std::optional<AdError>)> onClosed) {
    detail::Network& network = detail::Network::Get();
    const std::optional<InitializationStatus> status = network.Initialization();
    if (!status) {
        // The error goes through a posted task like the normal close does, so onClosed is not
        // called from within OpenAdInspector itself.
        network.Post(0, [onClosed] {
            if (onClosed)
                onClosed(AdError(AdErrorCode::NotInitialized,
                                 "The ad inspector needs a completed MobileAds::Initialize; initialise first."));
        });
        return;
    }
    // The status is captured by value because the presenter call may be queued for the main thread
    // and run after this function has returned.
    network.Present([status = *status, onClosed](AdPresenter& presenter) {
        presenter.ShowAdInspector(status, [onClosed] {
            // The presenter's close signal is posted back to the network, so onClosed arrives as a
            // network task rather than inside the presenter's call.
            detail::Network::Get().Post(0, [onClosed] {
                if (onClosed) onClosed(std::nullopt);
            });
        });
    });
}

}  // namespace SandboxAds
