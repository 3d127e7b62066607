#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "adsdk/admob/AdmobClazzAd.h"
#include "adsdk/api/AdType.h"

namespace SandboxAds {
class RewardedAd;
}

namespace VelomarkAds {

// The adapter's slot for one rewarded-video ad unit. Main thread only.
class AdmobVideoClazzAd final : public AdmobClazzAd {
public:
    std::shared_ptr<SandboxAds::RewardedAd> mRewardedAd;
    std::string mId;
    bool mRequesting = false;
    std::int64_t mLastRequestTime = 0;
    bool mLoaded = false;
    bool mShowing = false;  // its ad is on screen (show called, not yet closed): never reloaded then
    bool mRewarded = false;  // the reward was earned during the current showing
    std::int32_t mErrorCount = 0;
    std::int32_t mPosition = 0;
    std::int32_t mIndex = 0;
    std::optional<AdType> mAdType;
    std::int64_t mLoadedTime = 0;  // not written for this format
    bool mIsOldPos = false;

    [[nodiscard]] int CompareTo(const AdmobClazzAd* other) const override { return CompareRecords(*this, other); }
};

}  // namespace VelomarkAds
