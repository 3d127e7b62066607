#pragma once

#include <string>

#include "platform/ads/AdEvent.h"
#include "platform/ads/FullScreenAd.h"

namespace SandboxAds {

// The events that interstitial, rewarded and app-open ads have in common, and their object-based
// load and show (create, subscribe, LoadAd, Show).
// OnAdOpening: the ad is on screen. OnAdLeavingApplication: the viewer clicked it.
class StandardFullScreenAd : public FullScreenAd {
public:
    void LoadAd(const AdRequest& request) { StartLoad(request, false); }
    // The outcome arrives as OnAdOpening ... OnAdClosed, or as OnAdFailedToShow.
    void Show() { StartShow(); }

    AdEvent<> OnAdLoaded;
    AdEvent<const AdError&> OnAdFailedToLoad;
    AdEvent<> OnAdOpening;
    AdEvent<> OnAdDidRecordImpression;
    AdEvent<const AdValueEventArgs&> OnPaidEvent;
    AdEvent<> OnAdLeavingApplication;
    AdEvent<const AdError&> OnAdFailedToShow;
    AdEvent<> OnAdClosed;

    ~StandardFullScreenAd() override;

protected:
    using FullScreenAd::FullScreenAd;

    void RaiseLoaded() override { OnAdLoaded.Raise(); }
    void RaiseFailedToLoad(const AdError& error) override { OnAdFailedToLoad.Raise(error); }
    void RaiseOpened() override { OnAdOpening.Raise(); }
    void RaiseImpression() override { OnAdDidRecordImpression.Raise(); }
    bool RaisePaid(const AdValueEventArgs& value) override {
        OnPaidEvent.Raise(value);
        return !OnPaidEvent.Empty();
    }
    void RaiseClicked() override { OnAdLeavingApplication.Raise(); }
    void RaiseReward(const Reward&) override {}
    void RaiseFailedToShow(const AdError& error) override { OnAdFailedToShow.Raise(error); }
    void RaiseClosed() override { OnAdClosed.Raise(); }
    void ClearHandlers() override;
};

}  // namespace SandboxAds
