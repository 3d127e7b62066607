#include "game/panels/MainAdsController.h"

#include <memory>

#include "game/panels/AdCalls.h"

namespace {
constexpr const char* kSecondaryPrefix = "次";  // UTF-8, three bytes
}

MainAdsController::Ledger& MainAdsController::MutableLedger() {
    static Ledger ledger;
    return ledger;
}

const MainAdsController::Ledger& MainAdsController::ledger() { return MutableLedger(); }

MainAdsController::DropGuard::~DropGuard() {
    if (!answered) ++MutableLedger().dropped;
}

bool MainAdsController::IsSecondaryPoint(const std::string& fullName) { return fullName.starts_with(kSecondaryPrefix); }

void MainAdsController::ShowFullAd(const std::string& fullName, Callback callBack) {
    // A request still waiting is answered now (nothing was shown for it), as the ad layer does,
    // so every caller hears exactly once; its late answer from the ad layer is then ignored.
    Answer(false);
    if (callBack) {
        ++MutableLedger().handedIn;
        // Counted as dropped if it goes away without ever being called.
        auto guard = std::make_shared<DropGuard>();
        callBack = [guard, inner = std::move(callBack)](bool shown) {
            guard->answered = true;
            inner(shown);
        };
    }
    fullCallBack = std::move(callBack);
    const std::uint64_t request = ++lastRequest_;
    bool secondary = IsSecondaryPoint(fullName);
    showFullWithMainPath = !secondary;
    if (secondary && !needFillingFull) {
        DebugLog("次全屏点，不用补漏");
        Answer(false);
        return;
    }
    if (secondary) DebugLog("次全屏点，需要补漏");
    Ref<MainAdsController> self(this);
    AdCalls().showFullAd(fullName, [self, request](bool shown) {
        if (self) self->OnFullAdResult(request, shown);
    });
}

void MainAdsController::OnFullAdResult(std::uint64_t request, bool shown) {
    if (request != lastRequest_) {
        // The answer of a request already answered when a newer one came: an advert it showed
        // still pays the debt.
        if (shown) needFillingFull = false;
        return;
    }
    if (!fullCallBack) return;
    if (shown) {
        needFillingFull = false;
    } else if (showFullWithMainPath) {
        needFillingFull = true;
    }
    Answer(shown);
}

void MainAdsController::Answer(bool shown) {
    // From a local, so that a callback that asks again finds the slot clean.
    Callback done = std::move(fullCallBack);
    fullCallBack = nullptr;
    if (!done) return;
    ++MutableLedger().answered;
    done(shown);
}
