#pragma once

#include "adsdk/api/AdEventArgs.h"
#include "adsdk/api/ListenerEvent.h"

namespace VelomarkAds {

// Outcome of a rewarded ad (rewarded video or rewarded interstitial): OnReward when the user
// earned it, OnRewardCancel when the ad closed without it. Threads as in AdStateListener.
class RewardListener {
public:
    using PlainEvent = ListenerEvent<RewardListener, EventArgs>;

    PlainEvent OnReward;
    PlainEvent OnRewardCancel;

    void CallReward() const {
        auto handlers = OnReward.Snapshot();
        if (!handlers->empty()) PlainEvent::Raise(*handlers, *this, EventArgs{});
    }
    void CallRewardCancel() const {
        auto handlers = OnRewardCancel.Snapshot();
        if (!handlers->empty()) PlainEvent::Raise(*handlers, *this, EventArgs{});
    }
};

}  // namespace VelomarkAds
