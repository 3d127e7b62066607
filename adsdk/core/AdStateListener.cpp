/*
 * Turns a report from an ad source into calls of the handlers subscribed to the matching event.
 * The ad reports all pass through one private routine, which takes the current handler list, fills
 * a single argument object and raises the event with this listener as sender. The two
 * application-state reports follow the same path with empty arguments. Nothing is stored between
 * reports, so they need no particular order.
 */
#include "adsdk/core/AdStateListener.h"

namespace VelomarkAds {

// The network is dropped and just the format kept: TypeAdmobBanner and TypeUnityBanner both give
// AdFormat::Banner.
std::optional<AdFormat> AdStateListener::GetAdFormatByAdType(AdType adType) {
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

void AdStateListener::Call(const AdEvent& event, AdType adType, const std::string& id, std::int32_t position,
                           const std::string* errorReason) const {
    // One snapshot serves both the emptiness test and the Raise below, so a handler added or
    // removed on another thread in between cannot make the two disagree.
    auto handlers = event.Snapshot();
    if (handlers->empty()) return;
    AdEventArgs args(adType);
    args.mAdFormat = GetAdFormatByAdType(adType);
    args.mId = id;
    args.mPosition = position;
    // A null pointer means the event has no reason to report, and mErrorReason then keeps its
    // initial value. An empty reason from a failed load is still assigned.
    if (errorReason != nullptr) args.mErrorReason = *errorReason;
    AdEvent::Raise(*handlers, *this, args);
}

void AdStateListener::CallAdRequest(AdType adType, const std::string& id, std::int32_t position) const {
    Call(OnAdRequest, adType, id, position, nullptr);
}
void AdStateListener::CallAdLoaded(AdType adType, const std::string& id, std::int32_t position) const {
    Call(OnAdLoaded, adType, id, position, nullptr);
}
void AdStateListener::CallAdLoadFailed(AdType adType, const std::string& id, std::int32_t position,
                                       const std::string& errorReason) const {
    // Passing the address is enough, since Call() copies the text into the arguments before any
    // handler runs.
    Call(OnAdLoadFailed, adType, id, position, &errorReason);
}
void AdStateListener::CallAdOpen(AdType adType, const std::string& id, std::int32_t position) const {
    Call(OnAdOpen, adType, id, position, nullptr);
}
void AdStateListener::CallAdClosed(AdType adType, const std::string& id, std::int32_t position) const {
    Call(OnAdClosed, adType, id, position, nullptr);
}
void AdStateListener::CallAdClick(AdType adType, const std::string& id, std::int32_t position) const {
    Call(OnAdClick, adType, id, position, nullptr);
}
void AdStateListener::CallEnterBackground() const {
    auto handlers = OnEnterBackground.Snapshot();
    if (!handlers->empty()) PlainEvent::Raise(*handlers, *this, EventArgs{});
}
void AdStateListener::CallEnterForeground() const {
    auto handlers = OnEnterForeground.Snapshot();
    if (!handlers->empty()) PlainEvent::Raise(*handlers, *this, EventArgs{});
}

}  // namespace VelomarkAds
