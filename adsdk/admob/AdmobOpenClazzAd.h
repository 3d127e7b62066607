#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "adsdk/admob/AdmobClazzAd.h"
#include "adsdk/api/AdType.h"

namespace SandboxAds {
class AppOpenAd;
}

namespace VelomarkAds {

// The adapter's slot for one app-open ad unit. Main thread only.
class AdmobOpenClazzAd final : public AdmobClazzAd {
public:
    std::shared_ptr<SandboxAds::AppOpenAd> mOpenAd;
    std::string mId;
    bool mRequesting = false;
    bool mLoaded = false;
    bool mShowing = false;  // its ad is on screen (show called, not yet closed): never reloaded then
    std::int64_t mLastRequestTime = 0;
    std::int32_t mErrorCount = 0;
    std::int32_t mPosition = 0;
    std::int32_t mIndex = 0;
    std::optional<AdType> mAdType;
    std::int64_t mLoadedTime = 0;  // ms of the latest successful load
    bool mIsOldPos = false;

    [[nodiscard]] int CompareTo(const AdmobClazzAd* other) const override { return CompareRecords(*this, other); }
};

}  // namespace VelomarkAds
