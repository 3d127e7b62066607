#pragma once

#include <functional>
#include <string>

#include "adsdk/utils/SingletonMonoDontDestroy.h"

// Sits between the game's named interstitial points and the ad layer. Main points (every name
// not beginning with "次") always go to the ad layer; secondary points ("次…") only when an
// earlier main point failed to show an interstitial and nothing has been shown since
// (`needFillingFull`), so a missed main advert is made up at the next secondary point.
// One process-wide instance that survives scene loads (Get()). One request at a time: a new
// request replaces the callback of one still waiting. Main thread only.
class MainAdsController final : public VelomarkAds::SingletonMonoDontDestroy<MainAdsController> {
public:
    using Callback = std::function<void(bool shown)>;

    // A main point failed to show an interstitial and no advert has been shown since. Lives for
    // the process, not stored.
    bool needFillingFull = false;
    // The request in progress came from a main point.
    bool showFullWithMainPath = false;
    // The caller's callback of the request in progress (cleared once called).
    Callback fullCallBack;

    // `callBack` (may be empty) gets true when an interstitial was shown and has closed, false
    // when none was shown; a secondary point without a debt answers false at once.
    void ShowFullAd(const std::string& fullName, Callback callBack);

    static bool IsSecondaryPoint(const std::string& fullName);

private:
    void OnFullAdResult(bool shown);
};
