#pragma once

#include <functional>
#include <string>

#include "adsdk/api/RewardResultType.h"

// The ad-layer calls the panels make (AdAppHelper::ShowFullAd, ShowRewardVideoAd,
// IsRewardVideoLoaded, ShowRewardFullAd), gathered in one place so that tests can script the ad
// layer's answers. The defaults go to VelomarkAds::AdAppHelper::Get(); nothing else in the
// panels names the helper. Each show call answers its callback exactly once. Main thread only.
struct PanelAdCalls {
    using RewardDone = std::function<void(VelomarkAds::RewardResultType)>;

    std::function<void(const std::string& fullName, std::function<void(bool)> done)> showFullAd;
    std::function<void(const std::string& videoName, RewardDone done)> showRewardVideoAd;
    std::function<bool()> isRewardVideoLoaded;
    std::function<void(const std::string& rewardFullName, RewardDone done)> showRewardFullAd;
};

PanelAdCalls& AdCalls();
// Back to the calls into AdAppHelper.
void ResetAdCalls();
