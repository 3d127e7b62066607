#pragma once

#include <memory>
#include <optional>

#include "adsdk/admob/AdUnitRecord.h"
#include "platform/ads/AppOpenAd.h"

namespace VelomarkAds {

// The adapter's slot for one app-open ad unit. Main thread only.
class AdmobOpenClazzAd final : public AdUnitRecord {
public:
    std::shared_ptr<SandboxAds::AppOpenAd> mOpenAd;

    [[nodiscard]] bool HasAd() const override { return mOpenAd != nullptr; }
    [[nodiscard]] std::optional<SandboxAds::ResponseInfo> AdResponse() const override {
        return mOpenAd ? mOpenAd->GetResponseInfo() : std::nullopt;
    }
    [[nodiscard]] int CompareTo(const AdmobClazzAd* other) const override { return CompareRecords(*this, other); }
};

}  // namespace VelomarkAds
