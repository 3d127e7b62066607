/*
 * Joins the common record state to one rewarded ad object and answers the record's queries from
 * that pointer.
 */
#pragma once

#include <memory>
#include <optional>

#include "adsdk/admob/AdUnitRecord.h"
#include "platform/ads/RewardedAd.h"

namespace VelomarkAds {

// The adapter's slot for one rewarded-video ad unit. Main thread only.
class AdmobVideoClazzAd final : public AdUnitRecord {
public:
    std::shared_ptr<SandboxAds::RewardedAd> mRewardedAd;

    // Looks at the pointer alone; no load state is consulted here.
    [[nodiscard]] bool HasAd() const override { return mRewardedAd != nullptr; }
    [[nodiscard]] std::optional<SandboxAds::ResponseInfo> AdResponse() const override {
        return mRewardedAd ? mRewardedAd->GetResponseInfo() : std::nullopt;
    }
    // Passing *this fixes Record to this class, so the cast inside succeeds only for another video
    // record.
    [[nodiscard]] int CompareTo(const AdmobClazzAd* other) const override { return CompareRecords(*this, other); }
};

}  // namespace VelomarkAds
