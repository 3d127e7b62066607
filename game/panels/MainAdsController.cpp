#include "game/panels/MainAdsController.h"

#include "game/panels/AdCalls.h"

namespace {
constexpr const char* kSecondaryPrefix = "次";  // UTF-8, three bytes
}

bool MainAdsController::IsSecondaryPoint(const std::string& fullName) {
    return fullName.starts_with(kSecondaryPrefix);
}

void MainAdsController::ShowFullAd(const std::string& fullName, Callback callBack) {
    fullCallBack = std::move(callBack);
    bool secondary = IsSecondaryPoint(fullName);
    showFullWithMainPath = !secondary;
    if (secondary && !needFillingFull) {
        DebugLog("次全屏点，不用补漏");
        // Answered from a local so that a callback that asks again finds the slot clean.
        Callback done = std::move(fullCallBack);
        fullCallBack = nullptr;
        if (done) done(false);
        return;
    }
    if (secondary) DebugLog("次全屏点，需要补漏");
    Ref<MainAdsController> self(this);
    AdCalls().showFullAd(fullName, [self](bool shown) {
        if (self) self->OnFullAdResult(shown);
    });
}

void MainAdsController::OnFullAdResult(bool shown) {
    if (!fullCallBack) return;
    if (shown) {
        needFillingFull = false;
    } else if (showFullWithMainPath) {
        needFillingFull = true;
    }
    Callback done = std::move(fullCallBack);
    fullCallBack = nullptr;
    done(shown);
}
