#pragma once

#include <memory>
#include <string>

#include "platform/ads/StandardFullScreenAd.h"

namespace SandboxAds {

// A full-screen ad shown while the app starts or comes back to the foreground, requested for one
// screen orientation.
class AppOpenAd final : public StandardFullScreenAd {
    struct Key {
        explicit Key() = default;
    };

public:
    AppOpenAd(Key, std::string adUnitId, ScreenOrientation orientation);
    [[nodiscard]] static std::shared_ptr<AppOpenAd> Create(std::string adUnitId, ScreenOrientation orientation);
};

}  // namespace SandboxAds
