#pragma once

// A loading screen whose bar the test moves by hand, registered as the ad layer's
// "Prefab/LoadingPanel" (the ad helper and start-up screen tests).

#include <functional>
#include <utility>

#include "adsdk/api/ILoadingPanel.h"
#include "adsdk/core/AdAppHelper.h"
#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/services/Resources.h"

namespace HelperTesting {

class ScriptedPanel : public Behaviour, public VelomarkAds::ILoadingPanel {
public:
    static inline ScriptedPanel* last = nullptr;  // the latest one made
    std::function<void(float)> onProgress;
    void Awake() override { last = this; }
    void StartProgress(bool, std::function<void(float)> cb) override { onProgress = std::move(cb); }
    void Disable() override { onProgress = nullptr; }
    void To(float p) {
        if (onProgress) onProgress(p);
    }

    // Makes it the loading screen the ad layer instantiates; undo with Resources::ClearPrefabs().
    static void Register() {
        last = nullptr;
        Resources::RegisterPrefab(VelomarkAds::AdAppHelper::LoadingPanelPath, [](GameObject*) {
            GameObject* o = GameObject::Create("LoadingPanel");
            o->AddComponent<ScriptedPanel>();
            return o;
        });
    }
};

}  // namespace HelperTesting
