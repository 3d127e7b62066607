#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "adsdk/admob/AdmobClazzAd.h"
#include "adsdk/api/AdType.h"
#include "platform/ads/AdPosition.h"
#include "platform/ads/AdSize.h"

namespace SandboxAds {
class BannerView;
}

namespace VelomarkAds {

// The adapter's slot for one banner ad unit. The helper's banner container displays a Clone of
// it, so the record itself can go back to the waterfall while its banner stays on screen.
// Main thread only.
class AdmobBannerClazzAd final : public AdmobClazzAd {
public:
    std::shared_ptr<SandboxAds::BannerView> mBannerView;  // shared with clones
    std::string mId;
    bool mRequesting = false;
    bool mLoaded = false;
    std::int32_t mPosition = 0;
    std::int32_t mIndex = 0;
    SandboxAds::AdSize mAdSize;                             // from the helper at build and each request
    SandboxAds::AdPosition mAdPosition = SandboxAds::AdPosition::Bottom;
    std::int64_t mLastAutoRefreshTime = 0;                  // written by the helper only
    std::int64_t mLastRequestTime = 0;
    bool mIsShowing = false;                                // set by the helper on the displayed clone
    std::optional<AdType> mAdType;
    std::int64_t mLoadedTime = 0;                           // not written for this format
    bool mIsOldPos = false;

    // A new record sharing the banner object; request time, type, loaded time and mIsOldPos keep
    // their defaults.
    [[nodiscard]] std::shared_ptr<AdmobBannerClazzAd> Clone() const {
        auto copy = std::make_shared<AdmobBannerClazzAd>();
        copy->mBannerView = mBannerView;
        copy->mId = mId;
        copy->mRequesting = mRequesting;
        copy->mLoaded = mLoaded;
        copy->mPosition = mPosition;
        copy->mIndex = mIndex;
        copy->mAdSize = mAdSize;
        copy->mAdPosition = mAdPosition;
        copy->mLastAutoRefreshTime = mLastAutoRefreshTime;
        copy->mIsShowing = mIsShowing;
        return copy;
    }

    [[nodiscard]] int CompareTo(const AdmobClazzAd* other) const override { return CompareRecords(*this, other); }
};

}  // namespace VelomarkAds
