#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "adsdk/config/AdFormat.h"
#include "adsdk/config/AdType.h"
#include "adsdk/core/AdEventArgs.h"
#include "adsdk/core/ListenerEvent.h"

namespace VelomarkAds {

// Lifecycle reports of every ad (requested, loaded, failed, opened, closed, clicked), raised by
// the ad sources (AdMobAd, the recommended-ad source) and handled by AdAppHelper.
// Threads: every operation may be called from any thread (see ListenerEvent); handlers run on the
// reporting thread and must hand their work to the main thread themselves.
class AdStateListener {
public:
    using AdEvent = ListenerEvent<AdStateListener, AdEventArgs>;
    using PlainEvent = ListenerEvent<AdStateListener, EventArgs>;

    AdEvent OnAdRequest;
    AdEvent OnAdLoaded;
    AdEvent OnAdLoadFailed;
    AdEvent OnAdOpen;
    AdEvent OnAdClosed;
    AdEvent OnAdClick;
    PlainEvent OnEnterBackground;  // nothing in this system raises or handles these two
    PlainEvent OnEnterForeground;

    // Each builds an AdEventArgs (format from the type) and calls the event's handlers with this
    // listener as sender; with no handler nothing is built. A handler's exception propagates.
    void CallAdRequest(AdType adType, const std::string& id, std::int32_t position) const;
    void CallAdLoaded(AdType adType, const std::string& id, std::int32_t position) const;
    void CallAdLoadFailed(AdType adType, const std::string& id, std::int32_t position,
                          const std::string& errorReason) const;
    void CallAdOpen(AdType adType, const std::string& id, std::int32_t position) const;
    void CallAdClosed(AdType adType, const std::string& id, std::int32_t position) const;
    void CallAdClick(AdType adType, const std::string& id, std::int32_t position) const;
    void CallEnterBackground() const;
    void CallEnterForeground() const;

    // Format of an ad type; empty for the recommended types and any unknown value.
    [[nodiscard]] static std::optional<AdFormat> GetAdFormatByAdType(AdType adType);

private:
    void Call(const AdEvent& event, AdType adType, const std::string& id, std::int32_t position,
              const std::string* errorReason) const;
};

}  // namespace VelomarkAds
