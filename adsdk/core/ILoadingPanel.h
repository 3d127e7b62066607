#pragma once

#include <functional>

namespace VelomarkAds {

// What the ad layer needs of the loading screen. The ad layer never includes game/: the game's
// loading-screen component mixes this interface in beside its Behaviour base
//     class LoadingPanel : public Behaviour, public VelomarkAds::ILoadingPanel { ... };
// and registers the prefab "Prefab/LoadingPanel" whose root object carries that component.
// AdAppHelper finds it with GameObject::GetComponent<ILoadingPanel>() (a cross-cast), so the
// component must be on the prefab's root.
//
// Main thread only.
class ILoadingPanel {
public:
    // Called with the bar's current progress, from 0 towards 1, once per frame.
    using ProgressCallback = std::function<void(float progress)>;

    virtual ~ILoadingPanel() = default;

    // Starts (or restarts from 0) the progress bar. `withOpenAd` selects the slower curve that
    // leaves an app-open ad time to show. The panel calls `onProgress` once per frame with the
    // current progress and stops calling it once it is within 0.01 of 1 (after that last call)
    // or once Disable() has been called. A restart replaces the previous callback.
    virtual void StartProgress(bool withOpenAd, ProgressCallback onProgress) = 0;

    // Stops the bar: no further progress calls until the next StartProgress. May be called from
    // inside the progress callback.
    virtual void Disable() = 0;
};

}  // namespace VelomarkAds
