#pragma once

#include <functional>
#include <optional>

#include "platform/ads/AdError.h"
#include "platform/ads/InitializationStatus.h"
#include "platform/ads/RequestConfiguration.h"

namespace SandboxAds {

// Process-wide entry of the sandbox ads SDK.
// Threads: the setters from the main thread; callbacks arrive on the SDK thread (threaded mode)
// or inside Sandbox::Step (stepped mode).
class MobileAds {
public:
    // Starts the network's adapters as the profile describes; onComplete gets the report of every
    // adapter (the main one, "sandbox.ads.MobileAds", first) once the slowest has answered. Each
    // call starts again and reports again.
    static void Initialize(std::function<void(const InitializationStatus&)> onComplete);
    // The report of the last completed initialisation, if any.
    [[nodiscard]] static std::optional<InitializationStatus> LastInitializationStatus();

    // Applies to every later ad request of the process.
    static void SetRequestConfiguration(const RequestConfiguration& configuration);
    [[nodiscard]] static RequestConfiguration GetRequestConfiguration();

    // On iOS pauses the app while a full-screen ad is up; recorded only on this platform.
    static void SetIosAppPauseOnBackground(bool pause);
    [[nodiscard]] static bool IosAppPauseOnBackground();

    // The mediation test screen: lists every adapter with its state. onClosed gets nothing when
    // the screen was shown and dismissed, or an error (code NotInitialized) before the first
    // completed initialisation.
    static void OpenAdInspector(std::function<void(std::optional<AdError> error)> onClosed);
};

}  // namespace SandboxAds
