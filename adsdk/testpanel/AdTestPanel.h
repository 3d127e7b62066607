#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "adsdk/config/AdConfig.h"
#include "engine/core/Ref.h"
#include "engine/delay/DelayBehaviour.h"
#include "engine/ui/UiEvent.h"

class GameObject;
namespace UI {
class Text;
}
namespace SandboxAds {
class BannerView;
class RewardedInterstitialAd;
}  // namespace SandboxAds

namespace VelomarkAds {

// The developer screen for trying every advert format by hand: load, check and show buttons per
// format, banners at two positions and hide, the ads network's mediation test screen and a
// cross-promotion button in the top-right corner. On its first frame it registers test devices
// and document addresses and starts the ad layer; every physics step it updates a frame-rate
// meter. Not part of the game's flow (see AdTestScene for its scene).
//
// Threads: main thread, except the push-message handler, which runs on the push SDK's delivery
// thread and touches nothing of this component (it logs with a copy of the object's name).
class AdTestPanel : public DelayBehaviour {
public:
    // Ad objects of the ads package that a scene may hand in; the panel goes through AdAppHelper.
    std::shared_ptr<SandboxAds::BannerView> bannerView;
    std::shared_ptr<SandboxAds::RewardedInterstitialAd> rewardedInterstitialAd;
    float deltaTime = 0.0f;  // seconds: the frame time, smoothed
    float cpuTime = 0.0f;    // seconds: the main thread's CPU time per frame, smoothed the same way
    // Set in the scene for its own wiring; the panel never invokes them.
    UI::Event<> OnAdLoadedEvent;
    UI::Event<> OnAdFailedToLoadEvent;
    UI::Event<> OnAdOpeningEvent;
    UI::Event<> OnAdFailedToShowEvent;
    UI::Event<> OnUserEarnedRewardEvent;
    UI::Event<> OnAdClosedEvent;
    UI::Event<> OnAdLeavingApplicationEvent;
    bool showFpsMeter = true;
    Ref<UI::Text> fpsMeter;  // on an object of its own: hiding the meter deactivates that object
    Ref<UI::Text> statusText;
    Ref<GameObject> mCustomBt;                              // the corner button; shown once an app's picture is on it
    std::optional<AdConfig::RecommendBean> mRecommendBean;  // the app last delivered

    // Set-up values (AdTestSettings); registered on the first frame.
    std::vector<std::string> testDevices;
    std::string termsUrl;
    std::string privacyUrl;
    // When the screen's object is destroyed, every stored preference of the app is deleted only
    // when this is set; by default the game's progress and the ad counters are kept, so opening
    // the screen by mistake costs nothing.
    bool deleteAllPrefsOnDestroy = false;

    static constexpr const char* SimulatorDeviceId = "SIMULATOR";

    void Start() override;
    void FixedUpdate() override;
    void OnDestroy() override;

    // ---- button handlers ----
    void RequestBannerAd();
    void CheckBannerAdLoad();
    void ShowBannerTop();
    void ShowBannerBottom();
    void HideBanner();
    void RequestAndLoadInterstitialAd();
    void CheckInterstitialAdLoad();
    void ShowInterstitialAd();
    void RequestAndLoadRewardedAd();
    void CheckRewardedAdLoad();
    void ShowRewardedAd();
    void RequestAndLoadOpenAd();
    void CheckOpenAdLoad();
    void ShowOpenAd();
    void OpenMediationTest();
    void RequestAndLoadRewardedFull();
    void CheckRewardFullAdLoad();
    void ShowRewardFullAd();
    void ShowCustomRecommend();
    void ClickCustomRecommend();
    void ShowRecommendFullAd();

    // The meter's text: "{0:0.} fps {1}", the rate rounded half away from zero to a whole
    // number (0 for a rate that is not finite or not positive) and the clock in milliseconds.
    [[nodiscard]] static std::string FormatFpsMeter(double fps, std::int64_t millis);
    // What a frame cost the CPU, appended to the meter where the runner measures it (windowed):
    // " cpu 1.25 ms".
    [[nodiscard]] static std::string FormatCpuTime(double seconds);

private:
    // The message to the debug log and into the status line.
    void Report(const std::string& message);
    void OnCustomRecommend(const AdConfig::RecommendBean& bean);
    std::string DemoBeanText() const;

    int mCloudMsgSubscription = 0;  // FireCloudMsg handler id; 0 when none
};

}  // namespace VelomarkAds
