#pragma once

#include <functional>
#include <memory>

#include "adsdk/config/AdConfig.h"
#include "engine/core/Registry.h"
#include "engine/delay/DelayBehaviour.h"

class GameObject;

namespace VelomarkAds {

struct AdHelperHooks;

// The full-screen recommended-app panel (template "Prefab/RecommendFullPanel"). Two layouts,
// `portrait` and `landScape`, each with a picture "DetailImage" (the app's full picture, the ad
// area a tap goes to) holding "AdIcon", "AdTitle" and "AdSubtitle", and a close button. Only the
// layout that fits the screen is active. Panels on screen are found through the typed registry
// (Registry<RecommendFullPanel>::FirstActive()). Main thread only.
class RecommendFullPanel : public DelayBehaviour, public Registry<RecommendFullPanel> {
public:
    GameObject* portrait = nullptr;  // set by the template; children of the panel
    GameObject* landScape = nullptr;

    std::shared_ptr<AdConfig::RecommendBean> mRecommendBean;
    std::function<void(bool)> mClickAction;  // true: the ad was tapped; false: closed
    AdHelperHooks* mAdAppHelper = nullptr;   // taken on the first frame

    void Start() override;

    void SetData(std::shared_ptr<AdConfig::RecommendBean> bean, std::function<void(bool)> clickAction);
    // The screen is wider than tall.
    static bool IsLandscape();
    // Moves the full picture and the icon out of bean.textures onto the layout's widgets (the
    // next show of the app reads them from disk again) and sets the two texts.
    void InitData(AdConfig::RecommendBean& bean, GameObject* layout);

    // Bound to the close button and to a tap on the ad area.
    void CloseAd();
    void ClickAd();

    // Registers the template under RecommendAd::FullPanelPath unless something is registered
    // there already (the game may bring its own look).
    static void RegisterPrefab();
    // Builds the template's tree under `parent`; returns its root.
    static GameObject* Build(GameObject* parent);
};

}  // namespace VelomarkAds
