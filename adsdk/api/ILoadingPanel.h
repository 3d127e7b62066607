#pragma once

#include <functional>

namespace VelomarkAds {

// What the ad layer needs of the loading-screen object it instantiates from "Prefab/LoadingPanel":
// a component on the root implementing this (find it with GetComponent<ILoadingPanel>()). The
// game provides it, so the ad layer never includes game code. Main thread only.
class ILoadingPanel {
public:
    virtual ~ILoadingPanel() = default;
    // Restarts the bar from 0 toward 1. `callBack` is told every shown progress value, once per
    // frame, until the bar is within 0.01 of 1 or Disable() is called.
    virtual void StartProgress(bool withOpenAd, std::function<void(float)> callBack) = 0;
    // Stops the bar where it is; the callback is not called again.
    virtual void Disable() = 0;
};

}  // namespace VelomarkAds
