#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "adsdk/api/AdEventArgs.h"
#include "adsdk/api/AdFormat.h"
#include "adsdk/api/AdType.h"
#include "adsdk/api/ListenerEvent.h"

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

// Header-only so that the ad sources link without the helper's library.

inline std::optional<AdFormat> AdStateListener::GetAdFormatByAdType(AdType adType) {
    switch (adType.mValue) {
        case AdType::TypeAdmobFull:
        case AdType::TypeFacebookFull:
        case AdType::TypeUnityFull: return AdFormat::Full;
        case AdType::TypeAdmobBanner:
        case AdType::TypeFacebookBanner:
        case AdType::TypeUnityBanner: return AdFormat::Banner;
        case AdType::TypeAdmobOpenAD:
        case AdType::TypeFacebookOpenAd:
        case AdType::TypeUnityOpenAd: return AdFormat::OpenAd;
        case AdType::TypeAdmobRewardFull:
        case AdType::TypeFacebookRewardFull:
        case AdType::TypeUnityRewardFull: return AdFormat::RewardFull;
        case AdType::TypeAdmobRewardVideo:
        case AdType::TypeFacebookRewardVideo:
        case AdType::TypeUnityRewardVideo: return AdFormat::Video;
        default: return std::nullopt;  // recommended ads and unknown values carry no format
    }
}

inline void AdStateListener::Call(const AdEvent& event, AdType adType, const std::string& id, std::int32_t position,
                                  const std::string* errorReason) const {
    auto handlers = event.Snapshot();
    if (handlers->empty()) return;
    AdEventArgs args(adType);
    args.mAdFormat = GetAdFormatByAdType(adType);
    args.mId = id;
    args.mPosition = position;
    if (errorReason != nullptr) args.mErrorReason = *errorReason;
    AdEvent::Raise(*handlers, *this, args);
}

inline void AdStateListener::CallAdRequest(AdType adType, const std::string& id, std::int32_t position) const {
    Call(OnAdRequest, adType, id, position, nullptr);
}
inline void AdStateListener::CallAdLoaded(AdType adType, const std::string& id, std::int32_t position) const {
    Call(OnAdLoaded, adType, id, position, nullptr);
}
inline void AdStateListener::CallAdLoadFailed(AdType adType, const std::string& id, std::int32_t position,
                                              const std::string& errorReason) const {
    Call(OnAdLoadFailed, adType, id, position, &errorReason);
}
inline void AdStateListener::CallAdOpen(AdType adType, const std::string& id, std::int32_t position) const {
    Call(OnAdOpen, adType, id, position, nullptr);
}
inline void AdStateListener::CallAdClosed(AdType adType, const std::string& id, std::int32_t position) const {
    Call(OnAdClosed, adType, id, position, nullptr);
}
inline void AdStateListener::CallAdClick(AdType adType, const std::string& id, std::int32_t position) const {
    Call(OnAdClick, adType, id, position, nullptr);
}
inline void AdStateListener::CallEnterBackground() const {
    auto handlers = OnEnterBackground.Snapshot();
    if (!handlers->empty()) PlainEvent::Raise(*handlers, *this, EventArgs{});
}
inline void AdStateListener::CallEnterForeground() const {
    auto handlers = OnEnterForeground.Snapshot();
    if (!handlers->empty()) PlainEvent::Raise(*handlers, *this, EventArgs{});
}

}  // namespace VelomarkAds
