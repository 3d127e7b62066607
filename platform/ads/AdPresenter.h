#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/ads/AdFormat.h"
#include "platform/ads/AdPosition.h"
#include "platform/ads/AdSize.h"
#include "platform/ads/InitializationStatus.h"
#include "platform/ads/Reward.h"
#include "platform/ads/ScreenOrientation.h"

namespace SandboxAds {

// What a full-screen ad shows while it is up.
struct FullScreenAdInfo {
    AdFormat format = AdFormat::Interstitial;
    std::string adUnitId;
    std::optional<Reward> reward;   // rewarded formats: granted when the countdown completes
    double countdownSeconds = 0.0;  // how long the viewer must watch
    std::string adapterClassName;   // mediation adapter that served the ad
    std::string responseId;
    bool testAd = false;                                          // draw a "Test Ad" label
    ScreenOrientation orientation = ScreenOrientation::Portrait;  // app-open ads
};

// A banner on screen. `handle` names the banner view for its whole life.
struct BannerInfo {
    std::uint64_t handle = 0;
    std::string adUnitId;
    AdPosition position = AdPosition::Bottom;
    AdSize size;
    PixelRect rect;  // where it sits on the sandbox screen (Sandbox::Screen())
    std::string adapterClassName;
    bool testAd = false;
};

// How the sandbox network puts ads on screen. The windowed build draws them over the game; the
// headless build (HeadlessAdPresenter) only records them and lets a simulated viewer act.
// Threads: every call is made on the main thread (in threaded mode the network hands presenter
// calls to MobileAdsEventExecutor), so implementations may touch engine and UI objects.
class AdPresenter {
public:
    virtual ~AdPresenter() = default;

    // False: nobody looks at the screen, the profile's simulated viewer watches, clicks and
    // closes. True: a person does, and the window reports the actions through
    // Sandbox::ClickFullScreenAd, Sandbox::CloseFullScreenAd and Sandbox::ClickBanner.
    [[nodiscard]] virtual bool IsInteractive() const { return false; }

    virtual void BeginFullScreenAd(const FullScreenAdInfo& info) = 0;
    virtual void EndFullScreenAd() = 0;
    // Shows the banner or moves it (same handle) to info.rect.
    virtual void ShowBanner(const BannerInfo& info) = 0;
    virtual void HideBanner(std::uint64_t handle) = 0;
    // The mediation test screen: lists the adapters; call onClosed once when it is dismissed.
    virtual void ShowAdInspector(const InitializationStatus& status, std::function<void()> onClosed) = 0;
};

}  // namespace SandboxAds
