#pragma once

#include <memory>
#include <optional>

#include "adsdk/admob/AdUnitRecord.h"
#include "platform/ads/InterstitialAd.h"

namespace VelomarkAds {

// The adapter's slot for one interstitial ad unit. Main thread only.
class AdmobFullClazzAd final : public AdUnitRecord {
public:
    std::shared_ptr<SandboxAds::InterstitialAd> mFullAd;  // object of the latest request; may be empty

    [[nodiscard]] bool HasAd() const override { return mFullAd != nullptr; }
    [[nodiscard]] std::optional<SandboxAds::ResponseInfo> AdResponse() const override {
        return mFullAd ? mFullAd->GetResponseInfo() : std::nullopt;
    }
    [[nodiscard]] int CompareTo(const AdmobClazzAd* other) const override { return CompareRecords(*this, other); }
};

}  // namespace VelomarkAds
