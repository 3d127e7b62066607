#pragma once

#include <memory>
#include <string>

#include "platform/ads/StandardFullScreenAd.h"

namespace SandboxAds {

// A full-screen ad shown between game screens.
class InterstitialAd final : public StandardFullScreenAd {
    struct Key {
        explicit Key() = default;
    };

public:
    InterstitialAd(Key, std::string adUnitId);
    [[nodiscard]] static std::shared_ptr<InterstitialAd> Create(std::string adUnitId);
};

}  // namespace SandboxAds
