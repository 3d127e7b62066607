#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "adsdk/admob/AdmobClazzAd.h"
#include "adsdk/api/AdType.h"
#include "platform/ads/ResponseInfo.h"

namespace VelomarkAds {

// Where one ad unit is in its life: nothing in flight or loaded; a request in flight; a loaded ad
// not shown yet; its ad on screen (from the show call until its close or failed show).
enum class AdUnitState { Idle, Requesting, Loaded, Showing };

[[nodiscard]] const char* ToString(AdUnitState state);

struct AdUnitRequest;

// What the five ad unit records share: the unit id and its list place, the request and load times,
// the type of the latest response and the one state. Each format's record adds its ads SDK object.
// Main thread only.
class AdUnitRecord : public AdmobClazzAd {
public:
    std::string mId;                    // ad unit id, fixed at build
    std::int32_t mPosition = 0;         // placement position, always built 0
    std::int32_t mIndex = 0;            // place in the configured list at build
    std::int64_t mLastRequestTime = 0;  // ms of elapsed time (TimeUtil monotonic): base of the per-unit time-out
    std::int32_t mErrorCount = 0;       // set to 0 by each successful load
    std::optional<AdType> mAdType;      // type of the latest response
    std::int64_t mLoadedTime = 0;       // ms of the latest load (interstitial and app-open only)
    bool mIsOldPos = false;
    bool mRewarded = false;           // rewarded formats: the reward was earned in this showing
    bool mClicked = false;            // interstitial: the first click of this ad was reported
    std::int32_t mLastErrorCode = 0;  // interstitial: declared, never written
    std::string mLastErrorMsg;        // interstitial: the SDK's message of the last failed load

    [[nodiscard]] AdUnitState State() const { return mState; }
    [[nodiscard]] bool IsRequesting() const { return mState == AdUnitState::Requesting; }
    [[nodiscard]] bool IsLoaded() const { return mState == AdUnitState::Loaded; }
    [[nodiscard]] bool IsShowing() const { return mState == AdUnitState::Showing; }
    // The one way a record changes state. The adapter keeps its cached counts in step around it;
    // the helper uses it only on banner copies it displays.
    void SetState(AdUnitState state) { mState = state; }

    // The record holds an ads SDK object, and that object's response information.
    [[nodiscard]] virtual bool HasAd() const = 0;
    [[nodiscard]] virtual std::optional<SandboxAds::ResponseInfo> AdResponse() const = 0;

protected:
    AdUnitRecord() = default;
    AdUnitRecord(const AdUnitRecord&) = default;
    AdUnitRecord& operator=(const AdUnitRecord&) = default;

private:
    friend class AdMobAd;
    friend struct AdMobSdkGlue;
    // Counted once in the format's mCurrentCachedCount; uncounted when it leaves Loaded or Showing.
    bool mCounted = false;
    // Only answers of the record's latest request count.
    std::weak_ptr<AdUnitRequest> mLatestRequest;
    AdUnitState mState = AdUnitState::Idle;
};

}  // namespace VelomarkAds
