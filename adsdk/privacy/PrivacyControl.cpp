/*
 * Drives start-up from Awake to the hand-over to the next scene. Awake sets the ad options, starts
 * the ad layer, picks a layout, subscribes to the bus and then calls GoToNext, which defers the
 * background load and the loading screen. OnLoadingStep and ReceiveEvent are two independent ways
 * to release the loaded scene, and they meet in mAsyncOperation, which stays null until
 * LoadNextScene has run.
 */
#include "adsdk/privacy/PrivacyControl.h"

#include <string>
#include <typeindex>

#include "adsdk/api/AdNetwork.h"
#include "adsdk/api/AdSdkConst.h"
#include "adsdk/api/LogUtil.h"
#include "adsdk/core/AdAppHelper.h"
#include "adsdk/privacy/PrivacySettings.h"
#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/render/Screen.h"
#include "engine/services/Application.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "eventbus/GameEventBus.h"
#include "platform/ads/AdSize.h"

namespace VelomarkAds {

PrivacyControl::~PrivacyControl() = default;

void PrivacyControl::Awake() {
    // The options go in before Init so that the ad layer starts with the test devices, banner
    // setup and addresses already set.
    ApplyStartOptions();
    AdAppHelper::Get()->Init();
    ChooseLayout();
    // Subscribed before the loading screen is requested, so that a finish event finds its handler
    // in place.
    GameEventBus::Register(*this);
    registered_ = true;
    GoToNext(mLoadingWithOpenAd);
}

void PrivacyControl::OnDestroy() {
    // The flag keeps a controller whose Awake never got this far from unregistering a handler it
    // did not add.
    if (registered_) GameEventBus::UnregisterAll(*this, std::type_index(typeid(EventBean)));
    registered_ = false;
}

// Options that stay for the life of the process.
void PrivacyControl::ApplyStartOptions() {
    std::string error;
    std::filesystem::path file = settingsFile.empty() ? PrivacySettings::DefaultFile() : settingsFile;
    std::optional<PrivacySettings> settings = PrivacySettings::Load(file, &error);
    if (!settings) {
        // The game still starts: no test devices, and the links open the built-in documents.
        Debug::LogWarning(
            "privacy settings not read ({}); starting without test devices, the document links open "
            "the built-in addresses",
            error);
        // Default settings let the code below run the same way whether or not the file could be
        // read. The missing-address warning sits in the else branch, so an unreadable file logs
        // one warning and not two.
        settings = PrivacySettings{};
    } else if (settings->termsUrl.empty() || settings->privacyPolicyUrl.empty()) {
        Debug::LogWarning("privacy settings {}: a document address is missing; its link opens the built-in address",
                          file.string());
    }
    // Each address is filled in separately, so a file that gives just one of them keeps it and
    // gets the built-in document for the other.
    if (settings->termsUrl.empty()) settings->termsUrl = PrivacySettings::kBuiltInTermsUrl;
    if (settings->privacyPolicyUrl.empty()) settings->privacyPolicyUrl = PrivacySettings::kBuiltInPrivacyPolicyUrl;
    for (const std::string& id : settings->admobTestDevices) AdAppHelper::AddTestDevice(AdNetwork::Admob, id);
    AdAppHelper::AddTestDevice(AdNetwork::Admob, "SIMULATOR");
    for (const std::string& id : settings->facebookTestDevices) AdAppHelper::AddTestDevice(AdNetwork::Facebook, id);
    AdAppHelper::SetBannerConfig(SandboxAds::AdSize::CurrentOrientationAnchoredAdaptive(SandboxAds::AdSize::FullWidth),
                                 SandboxAds::AdPosition::Bottom);
    AdAppHelper::SetOpenAdIsLandScape(false);
    AdAppHelper::SetTermPrivacyUrl(settings->termsUrl, settings->privacyPolicyUrl);
}

void PrivacyControl::ChooseLayout() {
    // A square screen counts as portrait: 1080 by 1080 is not wide, while 1920 by 1080 is.
    bool wide = Screen::width() > Screen::height();
    if (portrait) portrait->SetActive(!wide);
    if (landScape) landScape->SetActive(wide);
    root = wide ? landScape : portrait;
    if (!root) return;
    // The elements are matched by the object names that PrivacyScene gives them, so a rename must
    // be made in both places. Searching under the chosen root keeps the other layout's elements
    // with the same names out.
    for (UI::Toggle* t : root->GetComponentsInChildren<UI::Toggle>()) {
        const std::string& name = t->gameObject()->name();
        if (name == "PrivacyPolicyToggle") mPrivacyToggle = t;
        if (name == "TermServiceToggle") mTermToggle = t;
    }
    for (UI::Image* image : root->GetComponentsInChildren<UI::Image>()) {
        if (image->gameObject()->name() == "PrivacyPanel") {
            mPrivacyPanel = image->gameObject();
            break;
        }
    }
    for (UI::Text* text : root->GetComponentsInChildren<UI::Text>()) {
        if (text->gameObject()->name() == "GText") {
            mGText = text;
            break;
        }
    }
}

void PrivacyControl::OpenPrivacy() { Application::OpenURL(AdAppHelper::PrivacyPolicyUrl()); }
void PrivacyControl::OpenTerms() { Application::OpenURL(AdAppHelper::TermServiceUrl()); }

void PrivacyControl::GoToNext(bool withOpenAd) {
    DelayDo([this, withOpenAd] {
        StartCoroutine(LoadNextScene());
        // The callback tests its Ref before use, so a step reported when the Ref is empty does
        // nothing.
        Ref<PrivacyControl> self(this);
        AdAppHelper::Get()->ShowLoadingPanel(
            [self](int step) {
                if (self) self->OnLoadingStep(step);
            },
            true, withOpenAd);
    });
}

Routine PrivacyControl::LoadNextScene() {
    mAsyncOperation = SceneManager::LoadSceneAsync(nextSceneIndex);
    // Without an operation there is nothing to hold back, and the null tests in OnLoadingStep and
    // ReceiveEvent make both of them leave activation alone.
    if (!mAsyncOperation) co_return;
    // Held back before the wait begins; otherwise the next scene could take over while the loading
    // screen is still showing.
    mAsyncOperation->SetAllowSceneActivation(false);
    co_await mAsyncOperation;
}

void PrivacyControl::OnLoadingStep(int step) {
    AdAppHelper::Get()->DebugLog("step: " + std::to_string(step));
    // Step 0 just hides the consent panel. A later step, such as 1, releases the scene, and
    // further steps merely set the same flag again.
    if (step == 0) {
        if (mPrivacyPanel) mPrivacyPanel->SetActive(false);
        return;
    }
    if (mAsyncOperation) mAsyncOperation->SetAllowSceneActivation(true);
}

void PrivacyControl::ReceiveEvent(const EventBean& eventBean) {
    // Other codes are ignored. If a loading step has already released the scene, this repeats the
    // same setting.
    if (eventBean.mEventCode != AdSdkConst::EventCodeLoadingFinish) return;
    LogUtil::Log("EventCodeLoadingFinish------->", "PrivacyControl");
    if (mAsyncOperation) mAsyncOperation->SetAllowSceneActivation(true);
}

}  // namespace VelomarkAds
