#pragma once

#include <memory>
#include <string>

#include "platform/ads/StandardFullScreenAd.h"

namespace SandboxAds {

// A full-screen video that grants a reward (OnUserEarnedReward) when watched to the end of its
// countdown; closed earlier, it grants nothing.
class RewardedAd final : public StandardFullScreenAd {
    struct Key {
        explicit Key() = default;
    };

public:
    RewardedAd(Key, std::string adUnitId);
    [[nodiscard]] static std::shared_ptr<RewardedAd> Create(std::string adUnitId);

    AdEvent<const Reward&> OnUserEarnedReward;

private:
    void RaiseReward(const Reward& reward) override { OnUserEarnedReward.Raise(reward); }
    void ClearHandlers() override;
};

}  // namespace SandboxAds
