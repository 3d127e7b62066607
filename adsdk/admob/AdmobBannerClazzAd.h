#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "adsdk/admob/AdUnitRecord.h"
#include "platform/ads/AdPosition.h"
#include "platform/ads/AdSize.h"
#include "platform/ads/BannerView.h"

namespace VelomarkAds {

// The adapter's slot for one banner ad unit. The helper's banner container displays a Clone of
// it, so the record itself can go back to the waterfall while its banner stays on screen.
// Main thread only.
class AdmobBannerClazzAd final : public AdUnitRecord {
public:
    std::shared_ptr<SandboxAds::BannerView> mBannerView;  // shared with clones
    SandboxAds::AdSize mAdSize;                           // from the helper at build and each request
    SandboxAds::AdPosition mAdPosition = SandboxAds::AdPosition::Bottom;
    std::int64_t mLastAutoRefreshTime = 0;  // written by the helper only
    bool mIsShowing = false;                // set by the helper on the displayed clone

    // A new record sharing the banner object, in the same state; request time, type, loaded time
    // and mIsOldPos keep their defaults, and the copy is not counted by the adapter.
    [[nodiscard]] std::shared_ptr<AdmobBannerClazzAd> Clone() const {
        auto copy = std::make_shared<AdmobBannerClazzAd>();
        copy->mBannerView = mBannerView;
        copy->mId = mId;
        copy->SetState(State());
        copy->mPosition = mPosition;
        copy->mIndex = mIndex;
        copy->mAdSize = mAdSize;
        copy->mAdPosition = mAdPosition;
        copy->mLastAutoRefreshTime = mLastAutoRefreshTime;
        copy->mIsShowing = mIsShowing;
        return copy;
    }

    [[nodiscard]] bool HasAd() const override { return mBannerView != nullptr; }
    [[nodiscard]] std::optional<SandboxAds::ResponseInfo> AdResponse() const override {
        return mBannerView ? mBannerView->GetResponseInfo() : std::nullopt;
    }
    [[nodiscard]] int CompareTo(const AdmobClazzAd* other) const override { return CompareRecords(*this, other); }
};

}  // namespace VelomarkAds
