// The production collaborators of AdAppHelper: the AdMobAd adapter behind the helper's port,
// the refresh worker, and the hooks through which the worker reaches back into the helper.

#include "adsdk/admob/AdMobAd.h"
#include "adsdk/config/AdHelperHooks.h"
#include "adsdk/config/WorkerTask.h"
#include "adsdk/core/AdAppHelper.h"

namespace VelomarkAds {

namespace {

// Forwards to the process-wide adapter (created by the first Get()).
class AdMobPort final : public IAdNetworkPort {
public:
    AdMobPort() : mAd(AdMobAd::Get()) {}

    void SetAppHelper(AdMobHost* helper) override { Ad().SetAppHelper(helper); }
    void SetListeners(std::shared_ptr<AdStateListener> adStateListener,
                      std::shared_ptr<RewardListener> rewardListener) override {
        Ad().mAdStateListener = std::move(adStateListener);
        Ad().mRewardListener = std::move(rewardListener);
    }
    void SetAllPlacementEnable(const AdConfig& adConfig) override { Ad().SetAllPlacementEnable(adConfig); }
    void ResetId(const AdConfig& adConfig) override { Ad().ResetId(adConfig); }
    void InitSdk() override { Ad().InitSdk(); }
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
        if (!mAd) mAd = AdMobAd::Get();
        return *mAd.get();
    }
    mutable Ref<AdMobAd> mAd;
};

}  // namespace

AdAppHelperServices AdAppHelperServices::Production() {
    AdAppHelperServices services;
    services.createAdNetwork = [] { return std::unique_ptr<IAdNetworkPort>(std::make_unique<AdMobPort>()); };
    services.startConfigWorker = [] { WorkerTask::Get(); };
    // Not wired yet: the recommended-app source (RecommendAd) and the remote configuration
    // (FireRemoteConfig::Get().InitializeRemoteConfig()) are installed here once they exist.
    return services;
}

void AdAppHelper::InstallHelperHooks() {
    AdHelperHooks& hooks = AdHelperHooks::Current();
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
