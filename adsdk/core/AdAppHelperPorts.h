#pragma once

#include <functional>
#include <memory>
#include <string>

#include "adsdk/config/AdConfig.h"

namespace VelomarkAds {

class AdConfig;
class AdStateListener;
class AdmobBannerClazzAd;
class RewardListener;
class AdMobHost;

// The operations AdAppHelper makes on the ads-network adapter (AdMobAd). The helper reaches the
// adapter only through this port, so that tests can drive it with a scripted adapter and so that
// the helper builds before the adapter's sources do. Main thread only.
class IAdNetworkPort {
public:
    virtual ~IAdNetworkPort() = default;

    virtual void SetAppHelper(AdMobHost* helper) = 0;
    virtual void SetListeners(std::shared_ptr<AdStateListener> adStateListener,
                              std::shared_ptr<RewardListener> rewardListener) = 0;
    virtual void SetAllPlacementEnable(const AdConfig& adConfig) = 0;
    virtual void ResetId(const AdConfig& adConfig) = 0;
    virtual void InitSdk() = 0;
    [[nodiscard]] virtual bool SdkInitSuccess() const = 0;

    // Each returns at once when no load is due; the helper asks every second.
    virtual void LoadNewFullAd() = 0;
    virtual void LoadNewRewardVideo() = 0;
    virtual void LoadNewBanner() = 0;
    virtual void LoadNewOpen() = 0;
    virtual void LoadNewRewardFull() = 0;

    [[nodiscard]] virtual bool IsFullAdLoaded() const = 0;
    [[nodiscard]] virtual bool IsRewardVideoLoaded() const = 0;
    [[nodiscard]] virtual bool IsBannerLoaded() const = 0;
    [[nodiscard]] virtual bool IsOpenAdLoaded() const = 0;
    [[nodiscard]] virtual bool IsRewardFullLoaded() const = 0;
    // A full-screen ad is on screen (from its show call to its close or failed show).
    [[nodiscard]] virtual bool IsFullScreenAdShowing() const = 0;

    // Called only right after the matching check said true. The outcome comes back through the
    // listeners (open, then close; reward or cancel for the rewarded formats).
    virtual void ShowFullAd(const std::string& fullName) = 0;
    virtual void ShowRewardVideo(const std::string& videoName) = 0;
    virtual void ShowOpenAd(const std::string& openName) = 0;
    virtual void ShowRewardFull(const std::string& rewardFullName) = 0;

    // First loaded banner record with a banner view, or null.
    [[nodiscard]] virtual std::shared_ptr<AdmobBannerClazzAd> GetLoadedAdmobBannerClazzAd() const = 0;
    // The record went on screen (as a clone): send it back to the waterfall for its next banner.
    virtual void LoadNewBannerWhenBannerShow(const std::shared_ptr<AdmobBannerClazzAd>& record) = 0;
};

// The operations AdAppHelper makes on the recommended-app source (RecommendAd). Main thread only.
class IRecommendPort {
public:
    virtual ~IRecommendPort() = default;

    virtual void SetAdStateListener(std::shared_ptr<AdStateListener> listener) = 0;
    // Start the source's load routines (each decides itself whether a load is due).
    virtual void LoadNewFullAd() = 0;
    virtual void LoadNewCustom() = 0;
    [[nodiscard]] virtual bool IsFullAdLoaded() const = 0;
    [[nodiscard]] virtual bool IsCustomLoaded() const = 0;
    // Ends by calling AdAppHelper::CallbackShowFull(result) exactly once.
    virtual void ShowFullAd(const std::string& fullName) = 0;
    virtual void ShowCustomAd(const std::string& posName,
                              std::function<void(const AdConfig::RecommendBean&)> action) = 0;
    virtual void ClickCustomAd(const std::string& posName, const AdConfig::RecommendBean& bean) = 0;
};

// The collaborators AdAppHelper starts. Each hook may be empty: then that collaborator is absent
// (no adapter: nothing loads or shows, every request answers at once as "not available").
// Install before Init (the app's wiring, or a test).
struct AdAppHelperServices {
    std::function<std::unique_ptr<IAdNetworkPort>()> createAdNetwork;  // AdMobAd::Get()
    std::function<std::unique_ptr<IRecommendPort>()> createRecommend;  // RecommendAd::Get()
    std::function<void()> initRemoteConfig;   // FireRemoteConfig::Get().InitializeRemoteConfig()
    std::function<void()> startConfigWorker;  // WorkerTask::Get(): starts the refresh worker

    // The process-wide set the helper uses; starts as Production().
    static AdAppHelperServices& Current();
    // The adapter AdMobAd and the refresh worker WorkerTask.
    static AdAppHelperServices Production();
};

}  // namespace VelomarkAds
