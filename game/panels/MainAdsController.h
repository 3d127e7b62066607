#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "adsdk/utils/SingletonMonoDontDestroy.h"

// Sits between the game's named interstitial points and the ad layer. Main points (every name
// not beginning with "次") always go to the ad layer; secondary points ("次…") only when an
// earlier main point failed to show an interstitial and nothing has been shown since
// (`needFillingFull`), so a missed main advert is made up at the next secondary point.
// One process-wide instance that survives scene loads (Get()). One request at a time: a new
// request first answers one still waiting with false, then takes its place (the ad layer's late
// answer to the older request is ignored). Main thread only.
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

    // The callers' callbacks of this process: handed in (non-empty), answered, and dropped
    // (destroyed without an answer). A soak run reads it; handedIn - answered - dropped are still
    // waiting.
    struct Ledger {
        std::int64_t handedIn = 0;
        std::int64_t answered = 0;
        std::int64_t dropped = 0;
    };
    [[nodiscard]] static const Ledger& ledger();

private:
    void OnFullAdResult(std::uint64_t request, bool shown);
    // Calls and clears fullCallBack when set.
    void Answer(bool shown);

    static Ledger& MutableLedger();
    struct DropGuard {
        bool answered = false;
        ~DropGuard();
    };

    std::uint64_t lastRequest_ = 0;  // number of the request in progress
};
