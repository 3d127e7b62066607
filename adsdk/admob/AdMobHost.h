#pragma once

#include <string>
#include <vector>

#include "adsdk/api/AdNetwork.h"
#include "platform/ads/AdPosition.h"
#include "platform/ads/AdSize.h"

namespace VelomarkAds {

class AdConfig;

// What AdMobAd needs from the ad helper (AdAppHelper implements it; tests use a double). The
// adapter holds it as a plain pointer: the helper is a process-wide singleton that outlives it.
// Every operation is called on the main thread only.
class AdMobHost {
public:
    virtual ~AdMobHost() = default;

    // The helper's current ad configuration (mAdConfig); null while none has been read.
    virtual const AdConfig* GetAdMobConfig() = 0;
    // mUseTestId: the configuration's test id blocks are used instead of the production ones.
    virtual bool GetUseTestId() = 0;
    // The helper's static test-device map (mTestDevice) for one network; empty when it has none.
    virtual std::vector<std::string> GetTestDeviceIds(AdNetwork network) = 0;
    // mIsPaused: the app is in the background; no load starts.
    virtual bool GetIsPaused() = 0;
    // mBannerCallShowing: the game wants a banner on screen.
    virtual bool GetBannerCallShowing() = 0;
    virtual bool IsBannerShowing() = 0;
    virtual bool IsBannerShowingWithAd() = 0;
    // ShowBanner() without a position: lets the helper switch to a freshly loaded banner.
    virtual void ShowBannerWithoutPosition() = 0;
    // The one-time report of each ad unit id's first load outcome.
    virtual void SetFirstLoadAdStates(const std::string& id) = 0;
    virtual void UploadFirstLoadAdStates(const std::string& id, bool loaded) = 0;
    // DebugLog(text) and LogEvent(category, action, label) of the helper.
    virtual void AdapterDebugLog(const std::string& text) = 0;
    virtual void AdapterLogEvent(const std::string& category, const std::string& action, const std::string& label) = 0;
    // The helper's statics mAdSize, mAdPosition and mOpenAdIsLandScape.
    virtual SandboxAds::AdSize GetBannerAdSize() = 0;
    virtual SandboxAds::AdPosition GetBannerAdPosition() = 0;
    virtual bool GetOpenAdIsLandScape() = 0;
};

}  // namespace VelomarkAds
