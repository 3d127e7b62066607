#pragma once

#include <memory>
#include <optional>

#include "adsdk/admob/AdUnitRecord.h"
#include "platform/ads/RewardedInterstitialAd.h"

namespace VelomarkAds {

// The adapter's slot for one rewarded-interstitial ad unit; its ad object arrives with a
// successful load. Main thread only.
class AdmobRewardFullClazzAd final : public AdUnitRecord {
public:
    std::shared_ptr<SandboxAds::RewardedInterstitialAd> mRewardedFullAd;

    [[nodiscard]] bool HasAd() const override { return mRewardedFullAd != nullptr; }
    [[nodiscard]] std::optional<SandboxAds::ResponseInfo> AdResponse() const override {
        return mRewardedFullAd ? mRewardedFullAd->GetResponseInfo() : std::nullopt;
    }
    [[nodiscard]] int CompareTo(const AdmobClazzAd* other) const override { return CompareRecords(*this, other); }
};

}  // namespace VelomarkAds
