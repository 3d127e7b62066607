#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ads/AdFormat.h"
#include "platform/ads/AdPresenter.h"
#include "platform/ads/AdProfile.h"
#include "platform/ads/ScreenOrientation.h"

namespace SandboxAds {

// How the network delivers its callbacks.
//  - Threaded: on the SDK's own thread, like a phone SDK; the app hands work to the main thread
//    through MobileAdsEventExecutor.
//  - Stepped: queued and raised at frame boundaries when the app calls Sandbox::Step (or
//    OnFrame); with a seed and the manual or virtual Clock every run is the same.
enum class DeliveryMode { Threaded, Stepped };

struct SandboxOptions {
    DeliveryMode mode = DeliveryMode::Threaded;
    AdProfile profile;
    // Random seed of fills, latencies, revenue and the viewer. Unset: the profile's "seed", else
    // a random one in threaded mode and 1 in stepped mode.
    std::optional<std::uint64_t> seed;
    // Null: a HeadlessAdPresenter.
    std::shared_ptr<AdPresenter> presenter;
    ScreenMetrics screen;
    // Non-empty: the network's own ledger for soak runs, one JSON line appended per load, answer,
    // showing, close, failed show, paid event delivered, initialisation report and injected fault
    // (see Sandbox::Supply and SandboxNetwork.cpp for the fields).
    std::filesystem::path ledgerFile;
};

// Ads of one format that the network holds for its callers: loads in flight and loaded ads not
// yet shown (destroyed or released ones do not count).
struct FormatSupply {
    int loading = 0;
    int cached = 0;
};

// Control of the sandbox ad network: how it is set up, how stepped mode advances, and what a
// windowed presenter reports back. Without Start the network runs in threaded mode with the
// built-in profile and a headless presenter.
// Threads: Start and Shutdown from the main thread while no ad call is in progress; the others
// from any thread unless noted.
class Sandbox {
public:
    // (Re)starts the network: pending events and queued dispatcher actions are dropped, the
    // showing state, initialisation report, request configuration and partner test devices are
    // reset. Ad objects created before keep their state but receive no further events.
    static void Start(SandboxOptions options);
    static void Shutdown();

    [[nodiscard]] static DeliveryMode Mode();
    [[nodiscard]] static AdProfile Profile();
    [[nodiscard]] static std::shared_ptr<AdPresenter> Presenter();
    [[nodiscard]] static ScreenMetrics Screen();
    static void SetScreen(const ScreenMetrics& screen);

    // Stepped mode, main thread: raises every event due at the Clock's current monotonic reading
    // (or at nowMillis, on Clock::MonotonicMillis). Returns the number of network tasks run.
    static std::size_t Step();
    static std::size_t Step(std::int64_t nowMillis);
    // The frame hook: Step() in stepped mode, then MobileAdsEventExecutor::Update().
    static void OnFrame();
    [[nodiscard]] static std::size_t PendingEvents();

    // The full-screen ad that is up, if any.
    [[nodiscard]] static std::optional<FullScreenAdInfo> ShowingFullScreenAd();
    // Banners count loads in flight only (a loaded banner is on screen, not cached).
    [[nodiscard]] static FormatSupply Supply(AdFormat format);
    // Banner views on screen now.
    [[nodiscard]] static int VisibleBanners();
    // Soak runs: the app adds a line of its own to the ledger (no-op without one), in order with
    // the network's: {"pid","mono","k":kind, ...fieldsJson}; fieldsJson is "key":value,... text.
    static void Annotate(const char* kind, const std::string& fieldsJson);

    // Actions of a person, for interactive presenters (main thread). A close before the
    // countdown completes earns no reward.
    static void ClickFullScreenAd();
    static void CloseFullScreenAd();
    static void ClickBanner(std::uint64_t handle);
};

}  // namespace SandboxAds
