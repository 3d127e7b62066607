#pragma once

#include <cstdint>

namespace VelomarkAds {

// Outcome of a rewarded advert as the game's callbacks receive it. The values are fixed: panels
// and analytics compare them numerically.
enum class RewardResultType : std::int32_t {
    GetReward = 0,     // the user earned the reward
    CancelReward = 1,  // the rewarded ad closed without the reward
    NotAvailable = 2,  // no rewarded ad was ready, nothing was shown
};

}  // namespace VelomarkAds
