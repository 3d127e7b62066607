#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/ads/AdEvent.h"
#include "platform/ads/FullScreenAd.h"

namespace SandboxAds {

// A rewarded ad shown at a natural break without an opt-in screen. Unlike the other formats it is
// obtained through the static Load, whose callback gets the ad (or an error), and the reward
// arrives at the callback given to Show.
// Events: OnAdDidPresentFullScreenContent, OnAdDidRecordImpression, OnPaidEvent, OnAdClicked,
// OnAdFailedToPresentFullScreenContent, OnAdDidDismissFullScreenContent.
class RewardedInterstitialAd final : public FullScreenAd {
    struct Key {
        explicit Key() = default;
    };

public:
    // ad: the loaded ad, null on failure; error: set on failure.
    using LoadCallback = std::function<void(std::shared_ptr<RewardedInterstitialAd> ad, std::optional<AdError> error)>;

    RewardedInterstitialAd(Key, std::string adUnitId);
    ~RewardedInterstitialAd() override;

    // The callback is called once (twice under injected duplicates), on the delivering thread,
    // and released right after.
    static void Load(const std::string& adUnitId, const AdRequest& request, LoadCallback callback);

    // onUserEarnedReward is called once the countdown completes while the ad is up, and released
    // when the ad closes; a refused show does not keep it.
    void Show(std::function<void(const Reward&)> onUserEarnedReward);

    AdEvent<> OnAdDidPresentFullScreenContent;
    AdEvent<> OnAdDidRecordImpression;
    AdEvent<const AdValueEventArgs&> OnPaidEvent;
    AdEvent<> OnAdClicked;
    AdEvent<const AdError&> OnAdFailedToPresentFullScreenContent;
    AdEvent<> OnAdDidDismissFullScreenContent;

private:
    void RaiseLoaded() override;
    void RaiseFailedToLoad(const AdError& error) override;
    void RaiseOpened() override { OnAdDidPresentFullScreenContent.Raise(); }
    void RaiseImpression() override { OnAdDidRecordImpression.Raise(); }
    bool RaisePaid(const AdValueEventArgs& value) override {
        OnPaidEvent.Raise(value);
        return !OnPaidEvent.Empty();
    }
    void RaiseClicked() override { OnAdClicked.Raise(); }
    void RaiseReward(const Reward& reward) override;
    void RaiseFailedToShow(const AdError& error) override { OnAdFailedToPresentFullScreenContent.Raise(error); }
    void RaiseClosed() override { OnAdDidDismissFullScreenContent.Raise(); }
    void ClearHandlers() override;
    void LoadAnswered() override;
    void ShowingEnded() override;

    // Guarded by callbackMutex_: set on the main thread, taken on the delivering thread.
    std::mutex callbackMutex_;
    LoadCallback loadCallback_;
    std::function<void(const Reward&)> rewardCallback_;
};

}  // namespace SandboxAds
