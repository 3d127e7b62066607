#pragma once

#include <optional>

#include "adsdk/api/AdNetwork.h"

namespace VelomarkAds {

// The one event type the ad layer puts on the event bus. mEventCode is one of the event codes of
// AdSdkConst; mObj is the ads network for the load requests (codes 1 to 5), empty otherwise.
// A bean may be posted again after delivery (the helper reuses its self-repeating beans), so
// handlers must not rely on seeing a fresh object.
class EventBean {
public:
    explicit EventBean(int eventCode, std::optional<AdNetwork> obj = std::nullopt) : mEventCode(eventCode), mObj(obj) {}

    int mEventCode;
    std::optional<AdNetwork> mObj;
};

}  // namespace VelomarkAds
