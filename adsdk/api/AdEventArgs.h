#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "adsdk/api/AdFormat.h"
#include "adsdk/api/AdType.h"

namespace VelomarkAds {

// The empty event argument of the listeners' argument-less events (reward, background).
struct EventArgs {};

// What the ad lifecycle listener reports about one ad. Built by AdStateListener only when the
// event has handlers; plain value, safe to copy to another thread.
struct AdEventArgs : EventArgs {
    explicit AdEventArgs(AdType adType) : mAdType(adType) {}

    std::optional<AdFormat> mAdFormat;  // from mAdType; empty for the recommended-ad types
    AdType mAdType;                     // the concrete source and format
    std::string mId;                    // ad unit id, or the recommended app's id
    std::int32_t mPosition = 0;         // placement position of the ad unit record (always 0 today)
    std::string mErrorReason;           // load failures only: the network's message
};

}  // namespace VelomarkAds
