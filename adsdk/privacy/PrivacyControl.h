#pragma once

#include <filesystem>
#include <memory>

#include "adsdk/core/EventBean.h"
#include "engine/delay/DelayBehaviour.h"
#include "eventbus/HandlerTable.h"

class AsyncOperation;
class GameObject;
namespace UI {
class Text;
class Toggle;
}  // namespace UI

namespace VelomarkAds {

// The controller of the start-up scene (build index 0). When it is created it sets the ad
// layer's start-up options (test devices and document addresses from the privacy settings,
// banner size and position, app-open orientation), starts the ad layer (AdAppHelper::Init), picks
// the layout for the screen's orientation, finds the consent elements by name, and then loads
// the next scene in the background with activation held back behind the loading screen. The
// next scene appears when the loading screen reports a step other than 0, or when bus code 11
// (EventCodeLoadingFinish) arrives. No consent answer is collected: the stored agreement always
// reads as agreed. Main thread only.
class PrivacyControl : public DelayBehaviour {
public:
    // Set by the scene builder.
    int nextSceneIndex = 1;
    GameObject* portrait = nullptr;
    GameObject* landScape = nullptr;
    bool mLoadingWithOpenAd = true;      // the loading screen may show an app-open ad
    std::filesystem::path settingsFile;  // empty: PrivacySettings::DefaultFile()

    // Found in the active layout.
    UI::Toggle* mTermToggle = nullptr;
    UI::Toggle* mPrivacyToggle = nullptr;
    GameObject* mPrivacyPanel = nullptr;
    UI::Text* mGText = nullptr;
    GameObject* root = nullptr;
    std::shared_ptr<AsyncOperation> mAsyncOperation;

    PrivacyControl() = default;
    ~PrivacyControl() override;

    void Awake() override;
    void OnDestroy() override;

    // Both bound to the screen's links.
    void OpenPrivacy();
    void OpenTerms();

    // Shows the loading screen and starts the background load at the end of this frame.
    void GoToNext(bool withOpenAd);
    // Bus handler (main thread, next frame): code 11 lets the next scene activate.
    void ReceiveEvent(const EventBean& eventBean);
    SINKHOLE_HANDLERS(PrivacyControl, SINKHOLE_SUBSCRIBE(PrivacyControl, ReceiveEvent, SubscriberMain(0)))

private:
    Routine LoadNextScene();
    void OnLoadingStep(int step);
    void ApplyStartOptions();
    void ChooseLayout();
    bool registered_ = false;
};

}  // namespace VelomarkAds
