#pragma once

#include <functional>

#include "adsdk/api/ILoadingPanel.h"
#include "engine/delay/DelayBehaviour.h"

namespace UI {
class Image;
class Text;
class RectTransform;
}  // namespace UI

// The progress bar of the loading screen the ad layer puts up at start-up and around app-open
// adverts. The bar eases toward 1 by a fixed fraction per frame (4 % of the remaining distance
// with the 0.02 s physics step, 1.6 % when an app-open advert follows) and tells the ad layer
// every shown value. Main thread only.
class LoadingPanel final : public VelomarkAds::DelayBehaviour, public VelomarkAds::ILoadingPanel {
public:
    // Widgets below this object (set by the prefab), destroyed only together with it.
    UI::Image* fillImage = nullptr;  // with a sprite: filled by fill amount; without: widened
    UI::Text* text = nullptr;        // optional percentage label
    float mProgress = 0.0f;
    float mCurrentProgress = 0.0f;
    std::function<void(float)> mCallBackProgress;
    UI::RectTransform* mImagRectTransform = nullptr;
    float mImageMaxWidth = 0.0f;  // reference units
    float mImageMaxHeight = 0.0f;
    bool mWithOpenAd = false;

    void Start() override;

    void StartProgress(bool withOpenAd, std::function<void(float)> callBack) override;
    void Disable() override;

    // The per-frame easing factor: the physics step × 0.8 with an app-open advert, × 2 without,
    // limited to 0 … 1.
    static float Factor(bool withOpenAd, float fixedDeltaTime);
    // "42%": progress × 100 rounded, no decimals.
    static std::string Label(float progress);

private:
    Routine Fill();
    void MeasureBar();
    void Show();
    void RefreshLabel();
    bool measured = false;
};
