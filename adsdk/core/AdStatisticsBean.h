#pragma once

#include <cstdint>

namespace VelomarkAds {

// The six report counters waiting to be sent, mirroring the stored keys "full_ad_request" to
// "reward_full_impression". Owned by the ad helper; main thread only.
struct AdStatisticsBean {
    std::int32_t mFullAdRequest = 0;
    std::int32_t mFullAdImpression = 0;
    std::int32_t mRewardVideoAdRequest = 0;
    std::int32_t mRewardVideoAdImpression = 0;
    std::int32_t mRewardFullAdRequest = 0;
    std::int32_t mRewardFullAdImpression = 0;

    // The sum of the six, in 64 bits so that large counters cannot wrap it.
    std::int64_t Sum() const {
        return static_cast<std::int64_t>(mFullAdRequest) + mFullAdImpression + mRewardVideoAdRequest +
               mRewardVideoAdImpression + mRewardFullAdRequest + mRewardFullAdImpression;
    }
    void Reset() { *this = AdStatisticsBean{}; }
};

}  // namespace VelomarkAds
