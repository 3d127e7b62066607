#pragma once

// Points the game's seams (GameHooks: banner, interstitial points, the revive offer, analytics)
// at the ad layer and the panels: AdAppHelper::ShowBanner, MainAdsController::ShowFullAd,
// RewardVideoGetGift::ShowRewardVideoGetGift and FireAnalytic. Call once at start-up, before the
// game scene runs; ResetGameHooks() undoes it. Main thread only.
void WireGameAds();
