#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "adsdk/admob/AdmobClazzAd.h"
#include "adsdk/api/AdType.h"

namespace SandboxAds {
class InterstitialAd;
}

namespace VelomarkAds {

// The adapter's slot for one interstitial ad unit. Main thread only.
class AdmobFullClazzAd final : public AdmobClazzAd {
public:
    std::shared_ptr<SandboxAds::InterstitialAd> mFullAd;  // object of the latest request; may be empty
    std::string mId;                                      // ad unit id, fixed at build
    bool mRequesting = false;
    bool mLoaded = false;                                 // holds a loaded ad not shown yet
    bool mShowing = false;  // its ad is on screen (show called, not yet closed): never reloaded then
    std::int64_t mLastRequestTime = 0;                    // ms: base of the per-unit time-out
    std::int32_t mErrorCount = 0;
    std::int32_t mPosition = 0;                           // placement position, always built 0
    std::int32_t mIndex = 0;                              // place in the configured list at build
    bool mClicked = false;                                // first click of this ad already reported
    std::int32_t mLastErrorCode = 0;
    std::string mLastErrorMsg;
    std::optional<AdType> mAdType;                        // type of the latest response
    bool mIsOldPos = false;
    std::int64_t mLoadedTime = 0;                         // ms of the latest successful load

    [[nodiscard]] int CompareTo(const AdmobClazzAd* other) const override { return CompareRecords(*this, other); }
};

}  // namespace VelomarkAds
