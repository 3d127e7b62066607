// The production collaborators of AdAppHelper: the AdMobAd adapter and the RecommendAd source
// behind the helper's ports, the remote configuration, the refresh worker, and the hooks through
// which the worker and the recommended-app source reach back into the helper.

#include "adsdk/admob/AdMobAd.h"
#include "adsdk/cloud/FireRemoteConfig.h"
#include "adsdk/config/AdHelperHooks.h"
#include "adsdk/config/WorkerTask.h"
#include "adsdk/core/AdAppHelper.h"
#include "adsdk/recommend/RecommendAd.h"

namespace VelomarkAds {

namespace {

// Forwards to the process-wide adapter (created by the first Get()).
class AdMobPort final : public IAdNetworkPort {
public:
    // Building a port already calls Get(), so the adapter exists from then on even if no method of
    // the port is ever used.
    AdMobPort() : mAd(AdMobAd::Get()) {}

    void SetAppHelper(AdMobHost* helper) override { Ad().SetAppHelper(helper); }
    void SetListeners(std::shared_ptr<AdStateListener> adStateListener,
                      std::shared_ptr<RewardListener> rewardListener) override {
        // Both listeners replace whatever the adapter held before, so a null pointer passed here
        // clears that slot. They arrive by value and are moved on, which spares a second
        // reference-count step.
        Ad().mAdStateListener = std::move(adStateListener);
        Ad().mRewardListener = std::move(rewardListener);
    }
    void SetAllPlacementEnable(const AdConfig& adConfig) override { Ad().SetAllPlacementEnable(adConfig); }
    void ResetId(const AdConfig& adConfig) override { Ad().ResetId(adConfig); }
    void InitSdk() override { Ad().InitSdk(); }
    // InitSdk() returns nothing, so through this port a caller learns of success by polling this
    // flag.
    bool SdkInitSuccess() const override { return Ad().mSdkInitSuccess; }
    void LoadNewFullAd() override { Ad().LoadNewFullAd(); }
    void LoadNewRewardVideo() override { Ad().LoadNewRewardVideo(); }
    void LoadNewBanner() override { Ad().LoadNewBanner(); }
    void LoadNewOpen() override { Ad().LoadNewOpen(); }
    void LoadNewRewardFull() override { Ad().LoadNewRewardFull(); }
    bool IsFullAdLoaded() const override { return Ad().IsFullAdLoaded(); }
    bool IsRewardVideoLoaded() const override { return Ad().IsRewardVideoLoaded(); }
    bool IsBannerLoaded() const override { return Ad().IsBannerLoaded(); }
    bool IsOpenAdLoaded() const override { return Ad().IsOpenAdLoaded(); }
    bool IsRewardFullLoaded() const override { return Ad().IsRewardFullLoaded(); }
    bool IsFullScreenAdShowing() const override { return Ad().IsFullScreenAdShowing(); }
    void ShowFullAd(const std::string& fullName) override { Ad().ShowFullAd(fullName); }
    void ShowRewardVideo(const std::string& videoName) override { Ad().ShowRewardVideo(videoName); }
    void ShowOpenAd(const std::string& openName) override { Ad().ShowOpenAd(openName); }
    void ShowRewardFull(const std::string& rewardFullName) override { Ad().ShowRewardFull(rewardFullName); }
    std::shared_ptr<AdmobBannerClazzAd> GetLoadedAdmobBannerClazzAd() const override {
        return Ad().GetLoadedAdmobBannerClazzAd();
    }
    void LoadNewBannerWhenBannerShow(const std::shared_ptr<AdmobBannerClazzAd>& record) override {
        Ad().LoadNewBannerWhenBannerShow(record);
    }

private:
    // The adapter lives for the process; should its object be gone, Get() makes a new one.
    AdMobAd& Ad() const {
        // The check runs on every forwarded call, and no method keeps the reference past its own
        // statement, so a replaced adapter is picked up by the next call.
        if (!mAd) mAd = AdMobAd::Get();
        return *mAd.get();
    }
    // Mutable because const queries such as IsFullAdLoaded() also go through Ad(), which may have
    // to refill it.
    mutable Ref<AdMobAd> mAd;
};

// Forwards to the process-wide recommended-app source; its load routines run on it.
class RecommendPort final : public IRecommendPort {
public:
    RecommendPort() : mAd(RecommendAd::Get()) {}

    void SetAdStateListener(std::shared_ptr<AdStateListener> listener) override {
        Ad().mAdStateListener = std::move(listener);
    }
    // LoadNewFullAd() of the source hands back a routine, which StartCoroutine then drives on that
    // same source object. No result comes back here; IsFullAdLoaded() tells whether an ad is
    // ready.
    void LoadNewFullAd() override { Ad().StartCoroutine(Ad().LoadNewFullAd()); }
    void LoadNewCustom() override { Ad().StartCoroutine(Ad().LoadNewCustom()); }
    bool IsFullAdLoaded() const override { return Ad().IsFullAdLoaded(); }
    bool IsCustomLoaded() const override { return Ad().IsCustomLoaded(); }
    void ShowFullAd(const std::string& fullName) override { Ad().ShowFullAd(fullName); }
    // "No app" reaches the action as an empty bean (no appId, no pictures), so the game can
    // take its spot down.
    void ShowCustomAd(const std::string& posName, std::function<void(const AdConfig::RecommendBean&)> action) override {
        // The lambda takes ownership of the action, so the action stays valid even if the source
        // calls back after this method has returned.
        Ad().ShowCustomAd(posName, [action = std::move(action)](std::shared_ptr<AdConfig::RecommendBean> bean) {
            // Calling an empty std::function throws std::bad_function_call, so a caller that
            // passes no action is simply not notified.
            if (!action) return;
            // The action gets a reference that is good only during the call: the bean is held by
            // this lambda's parameter, and the empty one is a temporary. An action that needs the
            // data later must copy it.
            if (bean) action(*bean);
            else action(AdConfig::RecommendBean{});
        });
    }
    void ClickCustomAd(const std::string& posName, const AdConfig::RecommendBean& bean) override {
        Ad().ClickCustomAd(posName, bean);
    }

private:
    RecommendAd& Ad() const {
        if (!mAd) mAd = RecommendAd::Get();
        return *mAd.get();
    }
    mutable Ref<RecommendAd> mAd;
};

}  // namespace

// Only stores callables; no port, configuration or worker is touched until the helper invokes
// them. The lambdas capture nothing, so the returned struct can be copied or moved and used at any
// later time.
AdAppHelperServices AdAppHelperServices::Production() {
    AdAppHelperServices services;
    // Each call builds a separate port owned by the caller, yet all such ports forward to the same
    // adapter, so state set through one is seen through another.
    services.createAdNetwork = [] { return std::unique_ptr<IAdNetworkPort>(std::make_unique<AdMobPort>()); };
    services.createRecommend = [] { return std::unique_ptr<IRecommendPort>(std::make_unique<RecommendPort>()); };
    services.initRemoteConfig = [] { FireRemoteConfig::Get()->InitializeRemoteConfig(); };
    // The returned value is dropped: Get() is called for its effect of bringing the worker into
    // being.
    services.startConfigWorker = [] { WorkerTask::Get(); };
    return services;
}

// Every hook captures this helper as a plain pointer, so the helper must outlive any use of the
// hooks. Installing again overwrites each slot, so the helper that installed last is the one
// reached.
void AdAppHelper::InstallHelperHooks() {
    AdHelperHooks& hooks = AdHelperHooks::Current();
    // Hands out the address of the live member, not a copy, so readers see later changes to the
    // configuration. The spelled-out return type makes that view read-only; without it the lambda
    // would yield a pointer to non-const.
    hooks.runningConfig = [this]() -> const AdConfig* { return &mAdConfig; };
    hooks.updateAdCountCtrl = [this] { UpdateAdCountCtrl(); };
    hooks.reloadConfig = [this] { ReloadConfig(); };
    hooks.logEvent = [this](const std::string& category, const std::string& action, const std::string& label) {
        LogEvent(category, action, label);
    };
    hooks.debugLog = [this](const std::string& text) { DebugLog(text); };
    hooks.callbackShowFull = [this](bool shown) { CallbackShowFull(shown); };
    hooks.isBannerShowing = [this] { return IsBannerShowing(); };
    hooks.hideBanner = [this] { HideBanner(); };
    hooks.showBanner = [this] { ShowBanner(); };
}

}  // namespace VelomarkAds
