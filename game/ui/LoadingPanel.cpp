/*
 * Eases a fill bar and its percentage label towards full and reports each step through a callback.
 * StartProgress resets the state and starts the Fill coroutine, which advances mCurrentProgress at
 * the end of each frame, redraws the bar, calls back and then refreshes the label. Disable ends
 * that loop through the enabled flag.
 */
#include "game/ui/LoadingPanel.h"

#include <cmath>
#include <string>

#include "engine/core/Time.h"
#include "engine/math/Mathf.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

float LoadingPanel::Factor(bool withOpenAd, float fixedDeltaTime) {
    return Mathf::Clamp01(fixedDeltaTime * (withOpenAd ? 0.8f : 2.0f));
}

std::string LoadingPanel::Label(float progress) { return std::to_string(std::lround(progress * 100.0f)) + "%"; }

void LoadingPanel::MeasureBar() {
    // Also called from the fill routine: StartProgress may run (and the bar move) before Start.
    if (measured || !fillImage) return;
    // Measure only once: the width is set to 0 below, so a second reading would lose the full
    // width. Without an image the flag stays false and a later call can still measure.
    measured = true;
    if (fillImage->sprite) return;
    mImagRectTransform = fillImage->rectTransform();
    mImageMaxWidth = mImagRectTransform->sizeDelta.x;
    mImageMaxHeight = mImagRectTransform->sizeDelta.y;
    mImagRectTransform->sizeDelta = {0, mImageMaxHeight};
}

void LoadingPanel::Start() {
    MeasureBar();
    RefreshLabel();
}

void LoadingPanel::StartProgress(bool withOpenAd, std::function<void(float)> callBack) {
    mWithOpenAd = withOpenAd;
    mProgress = 1;
    mCurrentProgress = 0;
    mCallBackProgress = std::move(callBack);
    // A restart drops the running loop; two loops would advance the bar and report twice per
    // frame.
    StopAllCoroutines();
    SetEnabled(true);
    StartCoroutine(Fill());
}

void LoadingPanel::Disable() {
    SetEnabled(false);
    DebugLog(std::string("enable->") + (enabled() ? "True" : "False"));
}

Routine LoadingPanel::Fill() {
    // Stops within 0.01 of the target, so the last report is about 0.99, not 1. At a factor of
    // 0.04 the rest shrinks as 0.96^n, which takes 113 frames.
    while (enabled() && mProgress == 1.0f && std::abs(1.0f - mCurrentProgress) > 0.01f) {
        co_await WaitForEndOfFrame{};
        // Disabled during the wait: stop where the bar is, without another report.
        if (!enabled()) break;
        mCurrentProgress = Mathf::Lerp(mCurrentProgress, mProgress, Factor(mWithOpenAd, Time::fixedDeltaTime()));
        Show();
        if (mCallBackProgress) mCallBackProgress(mCurrentProgress);
        RefreshLabel();
    }
}

void LoadingPanel::Show() {
    if (!fillImage) return;
    MeasureBar();
    if (fillImage->sprite) {
        fillImage->SetFillAmount(mCurrentProgress);
    } else if (mImagRectTransform) {
        mImagRectTransform->sizeDelta = {mCurrentProgress * mImageMaxWidth, mImageMaxHeight};
    }
}

void LoadingPanel::RefreshLabel() {
    if (text) text->text = Label(mCurrentProgress);
}
