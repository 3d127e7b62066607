/*
 * Lets a developer drive the ad layer by hand. Start passes on test devices and document
 * addresses, starts the shared helper and subscribes to push messages; the button handlers then
 * forward to that helper, and results go through Report to the log and the status line. Ad
 * callbacks may outlive the screen, so they hold a Ref to the panel and test it before use. The
 * corner promotion has its own path: ShowCustomRecommend asks for an app, OnCustomRecommend stores
 * it and dresses the button, and ClickCustomRecommend hands the stored app back.
 */
#include "adsdk/testpanel/AdTestPanel.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include "adsdk/cloud/DemoBean.h"
#include "adsdk/cloud/FireCloudMsg.h"
#include "adsdk/cloud/FireRemoteConfig.h"
#include "adsdk/core/AdAppHelper.h"
#include "adsdk/utils/TimeUtil.h"
#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/render/Texture.h"
#include "engine/services/Prefs.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "platform/ads/MobileAds.h"
#include "platform/ads/MobileAdsEventExecutor.h"

namespace VelomarkAds {
namespace {

// Where the corner button advertises (the analytics action's suffix).
constexpr const char* kCustomPosName = "右上角";

AdAppHelper& Helper() { return *AdAppHelper::Get(); }

}  // namespace

// ---- set-up and meter ------------------------------------------------------------------------

void AdTestPanel::Start() {
    // Devices, orientation and addresses are all handed over before Init, so they are in place
    // when the ad layer starts. The simulator's id is added even when testDevices is empty.
    for (const std::string& id : testDevices) AdAppHelper::AddTestDevice(AdNetwork::Admob, id);
    AdAppHelper::AddTestDevice(AdNetwork::Admob, SimulatorDeviceId);
    AdAppHelper::SetOpenAdIsLandScape(false);
    AdAppHelper::SetTermPrivacyUrl(termsUrl, privacyUrl);
    Helper().Init();

    // Runs on the push thread: no engine object may be read there, so the name goes in as text.
    mCloudMsgSubscription = FireCloudMsg::Instance().AddOnCloudNotiMsgReceived(
        [objectName = name()](const void*, const CloudMsgArg& arg) { Debug::Log(objectName + " :" + arg.ToString()); });

    // The same value is logged twice for comparison: here at once, when the remote configuration
    // may not have arrived, and again from the delayed action below, whose condition tests the
    // configuration's success flag.
    DebugLog("demoBean2:" + DemoBeanText());
    LoopDelayDo([] { return !FireRemoteConfig::Get()->mInitSuccess(); },
                [this] { DebugLog("demoBean:" + DemoBeanText()); });
}

std::string AdTestPanel::DemoBeanText() const {
    return FireRemoteConfig::Get()->GetRemoteConfigValue<DemoBean>(RemoteConfigConst::DemoKey).ToString();
}

// Switching the meter off deactivates its object and returns early, so both averages stand still
// and carry on from their old values when it is switched on again.
void AdTestPanel::FixedUpdate() {
    if (!fpsMeter) return;
    if (!showFpsMeter) {
        fpsMeter->gameObject()->SetActive(false);
        return;
    }
    fpsMeter->gameObject()->SetActive(true);
    // The frame's real duration: inside a physics step deltaTime is the fixed step, which would
    // pin the meter at 50 fps.
    deltaTime += (Time::unscaledDeltaTime() - deltaTime) * 0.1f;
    // The average starts at 0 and moves a tenth of the way to the current frame time on each step.
    // With steady frames of 0.02 s it is 0.002 after the first step, so the meter begins at 500
    // fps and settles towards 50. An average still at 0 divides to infinity, which FormatFpsMeter
    // prints as 0.
    std::string text = FormatFpsMeter(1.0 / static_cast<double>(deltaTime), TimeUtil::GetCurrentTimeInMills());
    // The frame rate is the display's once frames are paced; the CPU time says what a frame cost.
    if (const float cpu = Time::frameCpuTime(); cpu > 0.0f) {
        // Unlike the frame time, this average starts from its first sample instead of climbing
        // from 0: a first 4 ms shows as 4.00, and a following 6 ms moves it to 4.20.
        cpuTime = cpuTime > 0.0f ? cpuTime + (cpu - cpuTime) * 0.1f : cpu;
        text += FormatCpuTime(cpuTime);
    }
    fpsMeter->text = std::move(text);
}

std::string AdTestPanel::FormatCpuTime(double seconds) {
    char buffer[48];
    // NaN, infinite and non-positive values print as 0.00, and snprintf cuts the text to the
    // buffer should a huge value not fit.
    std::snprintf(buffer, sizeof buffer, " cpu %.2f ms", std::isfinite(seconds) && seconds > 0 ? seconds * 1e3 : 0.0);
    return buffer;
}

std::string AdTestPanel::FormatFpsMeter(double fps, std::int64_t millis) {
    // The finite test comes first because llround has no defined result for NaN or infinity. A
    // rate of 59.5 at clock 1000 gives "60 fps 1000".
    const long long rate = std::isfinite(fps) && fps > 0 ? std::llround(fps) : 0;
    return std::to_string(rate) + " fps " + std::to_string(millis);
}

void AdTestPanel::OnDestroy() {
    // Ends the subscription made in Start. Setting the id back to 0 keeps a repeated call from
    // removing it twice.
    if (mCloudMsgSubscription != 0) FireCloudMsg::Instance().RemoveOnCloudNotiMsgReceived(mCloudMsgSubscription);
    mCloudMsgSubscription = 0;
    if (deleteAllPrefsOnDestroy) {
        Prefs::DeleteAll();
        Prefs::Save();
    }
}

// The log line is written even when no status text is attached.
void AdTestPanel::Report(const std::string& message) {
    DebugLog(message);
    if (statusText) statusText->text = message;
}

// ---- banner ----------------------------------------------------------------------------------

void AdTestPanel::RequestBannerAd() { Helper().LoadNewBanner(); }

void AdTestPanel::CheckBannerAdLoad() {
    Report(Helper().IsBannerLoaded() ? "Banner Ad Loaded" : "Banner Ad Not Loaded");
}

void AdTestPanel::ShowBannerTop() {
    DebugLog("ShowBannerTop");
    // The upper position is the right-hand corner, matching the button's "Top Right" label.
    Helper().ShowBanner(SandboxAds::AdPosition::TopRight);
}

void AdTestPanel::ShowBannerBottom() {
    DebugLog("ShowBannerBottom");
    Helper().ShowBanner(SandboxAds::AdPosition::Bottom);
}

void AdTestPanel::HideBanner() { Helper().HideBanner(); }

// ---- interstitial ----------------------------------------------------------------------------
// The show callbacks come after the ad closes; the screen may be gone by then.

void AdTestPanel::RequestAndLoadInterstitialAd() { Helper().LoadNewFullAd(); }

void AdTestPanel::CheckInterstitialAdLoad() {
    Report(Helper().IsFullAdLoaded(nullptr) ? "Full Ad Loaded" : "Full Ad Not Loaded");
}

void AdTestPanel::ShowInterstitialAd() {
    Helper().ShowFullAd("全屏", [self = Ref<AdTestPanel>(this)](bool shown) {
        if (self) self->Report(shown ? "Full Ad Show Success" : "Full Ad Show Fail");
    });
}

// ---- rewarded video --------------------------------------------------------------------------

void AdTestPanel::RequestAndLoadRewardedAd() { Helper().LoadNewRewardVideoAd(); }

void AdTestPanel::CheckRewardedAdLoad() {
    Report(Helper().IsRewardVideoLoaded(nullptr) ? "Rewarded Ad Loaded" : "Rewarded Ad Not Loaded");
}

void AdTestPanel::ShowRewardedAd() {
    Helper().ShowRewardVideoAd("激励视频", [self = Ref<AdTestPanel>(this)](RewardResultType result) {
        if (!self) return;
        // The outcomes differ in where they appear. A reward goes to both log and status line; a
        // cancel is only logged, so the status line keeps its previous message; an unavailable ad
        // logs one wording and shows another, which is why it does not go through Report.
        switch (result) {
            case RewardResultType::GetReward: self->Report("Rewarded Ad Get Success"); break;
            case RewardResultType::CancelReward: self->DebugLog("Rewarded Ad Get Cancel"); break;
            case RewardResultType::NotAvailable:
                self->DebugLog("Rewarded Ad Not Ready");
                if (self->statusText) self->statusText->text = "Rewarded Ad Get Fail";
                break;
        }
    });
}

// ---- app-open --------------------------------------------------------------------------------

void AdTestPanel::RequestAndLoadOpenAd() { Helper().LoadNewOpenAd(); }

void AdTestPanel::CheckOpenAdLoad() {
    Report(Helper().IsOpenAdLoaded(nullptr) ? "Open Ad Loaded" : "Open Ad Not Loaded");
}

void AdTestPanel::ShowOpenAd() {
    Helper().ShowOpenAd("开屏", [self = Ref<AdTestPanel>(this)](bool shown) {
        if (self) self->Report(shown ? "Open Ad Get Success" : "Open Ad Get Fail");
    });
}

// ---- mediation test screen -------------------------------------------------------------------

void AdTestPanel::OpenMediationTest() {
    // The answer comes on the SDK's thread; only a refusal (no completed initialisation yet) is
    // worth a line, since otherwise nothing on screen would say why the tool did not open.
    SandboxAds::MobileAds::OpenAdInspector([self = Ref<AdTestPanel>(this)](std::optional<SandboxAds::AdError> error) {
        if (!error) return;
        // Report writes to a UI text, so the message is passed on to the main thread. The error is
        // turned into a string beforehand, giving the queued call its own copy, and the panel is
        // tested inside that call because it may be destroyed while the call waits.
        SandboxAds::MobileAdsEventExecutor::ExecuteInUpdate([self, text = error->ToString()] {
            if (self) self->Report("Ad Inspector Error: " + text);
        });
    });
}

// ---- rewarded interstitial -------------------------------------------------------------------

void AdTestPanel::RequestAndLoadRewardedFull() { Helper().LoadNewRewardFullAd(); }

void AdTestPanel::CheckRewardFullAdLoad() {
    Report(Helper().IsRewardFullLoaded(nullptr) ? "RewardFull Ad Loaded" : "RewardFull Ad Not Loaded");
}

void AdTestPanel::ShowRewardFullAd() {
    Helper().ShowRewardFullAd("激励全屏", [self = Ref<AdTestPanel>(this)](RewardResultType result) {
        // Every result other than a reward counts as a failure here; cancelled and unavailable are
        // not told apart as they are in ShowRewardedAd.
        if (self)
            self->Report(result == RewardResultType::GetReward ? "RewardFull Ad Get Success"
                                                               : "RewardFull Ad Get Fail");
    });
}

// ---- cross-promotion -------------------------------------------------------------------------

void AdTestPanel::ShowCustomRecommend() {
    // Asking does not show the button yet; that happens in OnCustomRecommend once an app is
    // delivered. With nothing loaded, a button left from an earlier app is hidden.
    if (Helper().IsCustomLoaded()) {
        Helper().ShowCustomRecommendBean(kCustomPosName,
                                         [self = Ref<AdTestPanel>(this)](const AdConfig::RecommendBean& bean) {
                                             if (self) self->OnCustomRecommend(bean);
                                         });
    } else if (mCustomBt) {
        mCustomBt->SetActive(false);
    }
}

void AdTestPanel::OnCustomRecommend(const AdConfig::RecommendBean& bean) {
    // An entry without an app id is the source's "nothing": no app to advertise or click.
    if (bean.appId.empty()) {
        // Forgetting the previous app turns ClickCustomRecommend into a no-op until another one is
        // delivered.
        mRecommendBean.reset();
        if (mCustomBt) mCustomBt->SetActive(false);
        return;
    }
    // Stored before the widget checks, so the app is remembered even without a button to show it
    // on. The copied map shares its pictures with the source.
    mRecommendBean = bean;
    if (!mCustomBt) return;
    auto* image = mCustomBt->GetComponent<UI::Image>();
    if (image == nullptr) return;
    auto picture = bean.textures.find(RecommendImgType::Custom);
    if (picture != bean.textures.end() && picture->second)
        image->sprite = UI::Sprite{Texture::FromImage(*picture->second)};
    mCustomBt->SetActive(true);
}

void AdTestPanel::ClickCustomRecommend() {
    // Uses the position name the app was requested with, so show and click are reported under the
    // same place.
    if (mRecommendBean) Helper().ClickCustomRecommendBean(kCustomPosName, *mRecommendBean);
}

void AdTestPanel::ShowRecommendFullAd() { DebugLog("AAA"); }

}  // namespace VelomarkAds
