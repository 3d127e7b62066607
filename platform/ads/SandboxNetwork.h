#pragma once

// Internal to platform/ads: the shared state of the sandbox network behind the public classes.

#include <cstdint>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/ads/AdPresenter.h"
#include "platform/ads/AdProfile.h"
#include "platform/ads/AdScheduler.h"
#include "platform/ads/InitializationStatus.h"
#include "platform/ads/RequestConfiguration.h"
#include "platform/ads/Sandbox.h"

namespace SandboxAds {

class FullScreenAd;
class BannerView;

namespace detail {

// How one event is raised: how many times (duplicate injection) and whether from a short-lived
// thread (stepped mode's foreign-thread injection).
struct EventPlan {
    int times = 1;
    bool foreignThread = false;
};

// Outcome of one load, drawn when the load starts.
struct LoadPlan {
    bool filled = false;
    std::int64_t latencyMs = 0;
    std::string adapterClassName;
    std::string responseId;
    std::int64_t valueMicros = 0;
    AdError error;
    bool testAd = false;
    EventPlan event;
    AdUnitBehaviour behaviour;  // in force for this ad until its next load
};

// What the simulated viewer will do with one showing, drawn when the show starts.
struct ShowPlan {
    bool showFails = false;
    bool closes = true;          // false: never-close injection, or an interactive presenter
    std::int64_t closeAtMs = 0;  // from the start of the showing
    bool clicks = false;
    std::int64_t clickAtMs = 0;
    EventPlan opened, impression, paid, click, reward, closed, failed;
};

// The network: profile, randomness, scheduler, presenter, the full-screen slot, banners on
// screen, the last initialisation report and the request configuration.
// Threads: all members are guarded by mutex_ (never held while calling out, except that the
// scheduler's own lock is taken inside Post). scheduler_ is replaced only by Start.
class Network {
public:
    static Network& Get();

    void Start(SandboxOptions options);
    void Shutdown();

    DeliveryMode Mode();
    AdProfile Profile();
    std::shared_ptr<AdPresenter> Presenter();
    ScreenMetrics Screen();
    void SetScreen(const ScreenMetrics& screen);
    [[nodiscard]] std::int64_t Now() const;

    // Runs task after delayMs of wall-clock time, on the SDK thread or at a later Step.
    void Post(std::int64_t delayMs, std::function<void()> task);
    std::size_t Step(std::int64_t nowMillis);
    std::size_t Pending();

    // Raises an event as planned; call from a scheduled task.
    void Raise(const EventPlan& plan, const std::function<void()>& raise);
    // Calls the presenter on the main thread: at once unless on the SDK thread, then through the
    // main-thread dispatcher.
    void Present(std::function<void(AdPresenter&)> call);

    LoadPlan DrawLoad(const AdUnitBehaviour& behaviour);
    ShowPlan DrawShow(const AdUnitBehaviour& behaviour);
    EventPlan DrawEvent(const FailureInjection& failures);
    bool DrawChance(double probability);
    std::int64_t DrawMillis(const ValueRange& range);
    InitializationStatus DrawInitialization(std::int64_t& completeAfterMs);

    // The full-screen slot: one ad at a time.
    bool BeginFullScreen(const std::shared_ptr<FullScreenAd>& ad, const FullScreenAdInfo& info);
    void EndFullScreen(const FullScreenAd* ad);
    std::optional<FullScreenAdInfo> ShowingInfo();
    std::shared_ptr<FullScreenAd> ShowingAd();

    void RegisterBanner(std::uint64_t handle, const std::shared_ptr<BannerView>& banner);
    void UnregisterBanner(std::uint64_t handle);
    std::shared_ptr<BannerView> FindBanner(std::uint64_t handle);
    std::vector<std::shared_ptr<BannerView>> Banners();

    void SetRequestConfiguration(const RequestConfiguration& config);
    RequestConfiguration GetRequestConfiguration();
    void SetPauseOnBackground(bool pause);
    bool PauseOnBackground();
    void SetInitialization(const InitializationStatus& status);
    std::optional<InitializationStatus> Initialization();
    // Number of this initialisation call in the process (1 for the first).
    int CountInitializeCall();

    // Supply counts: an ad of `format` starts or stops loading (dLoading) or being cached
    // (dCached); `what` names the step in the ledger ("load", "answer", "show", "release").
    void CountSupply(AdFormat format, int dLoading, int dCached, const char* what);
    FormatSupply Supply(AdFormat format);
    // Appends {"pid","mono","k":kind,"f":format key (when given), ...fields} to the ledger.
    void Note(const char* kind, std::optional<AdFormat> format, const std::string& fieldsJson = {});

private:
    void NoteLocked(const char* kind, std::optional<AdFormat> format, const std::string& fieldsJson);
    Network();
    std::shared_ptr<AdScheduler> Scheduler();
    void EnsureStarted();
    std::string DrawResponseIdLocked();

    std::mutex mutex_;
    bool started_ = false;
    DeliveryMode mode_ = DeliveryMode::Threaded;
    AdProfile profile_;
    std::mt19937_64 rng_;
    std::shared_ptr<AdScheduler> scheduler_;
    std::shared_ptr<AdPresenter> presenter_;
    ScreenMetrics screen_;
    std::weak_ptr<FullScreenAd> showing_;
    const FullScreenAd* showingRaw_ = nullptr;
    std::optional<FullScreenAdInfo> showingInfo_;
    std::map<std::uint64_t, std::weak_ptr<BannerView>> banners_;
    RequestConfiguration requestConfiguration_;
    bool pauseOnBackground_ = false;
    std::optional<InitializationStatus> initialization_;
    int initializeCalls_ = 0;
    std::map<AdFormat, FormatSupply> supply_;
    std::ofstream ledger_;
};

}  // namespace detail
}  // namespace SandboxAds
