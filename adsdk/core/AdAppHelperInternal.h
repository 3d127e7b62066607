#pragma once

// Shared by the AdAppHelper_*.cpp files only (and read by the app's soak report).

#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>

namespace VelomarkAds::helper_detail {

inline constexpr const char* kTag = "AdAppHelper";

// Process-wide count of the game callbacks handed to the facade and of their answers, so that a
// long run can prove that every callback was answered exactly once. Any thread (atomics).
//   handedIn       non-empty callbacks the game passed to a Show* request
//   answered       first calls of such a callback
//   answeredTwice  further calls, which the guard swallows (the game never sees them)
//   dropped        callbacks destroyed without ever being called
// At the end of a run handedIn - answered - dropped callbacks are still waiting (an ad on screen).
struct CallbackLedger {
    std::atomic<std::int64_t> handedIn{0};
    std::atomic<std::int64_t> answered{0};
    std::atomic<std::int64_t> answeredTwice{0};
    std::atomic<std::int64_t> dropped{0};

    struct Snapshot {
        std::int64_t handedIn = 0;
        std::int64_t answered = 0;
        std::int64_t answeredTwice = 0;
        std::int64_t dropped = 0;
        [[nodiscard]] std::int64_t Waiting() const { return handedIn - answered - dropped; }
    };

    static CallbackLedger& Get() {
        static CallbackLedger ledger;
        return ledger;
    }
    [[nodiscard]] Snapshot Read() const {
        return {handedIn.load(), answered.load(), answeredTwice.load(), dropped.load()};
    }
    void ResetForTests() {
        handedIn = 0;
        answered = 0;
        answeredTwice = 0;
        dropped = 0;
    }
};

// The state one handed-in callback shares between its copies: answered at most once; counted as
// dropped when the last copy goes away unanswered.
struct AnswerOnce {
    std::atomic<bool> done{false};
    ~AnswerOnce() {
        if (!done.load()) CallbackLedger::Get().dropped.fetch_add(1);
    }
    // True for the first caller only.
    bool Claim() {
        if (done.exchange(true)) {
            CallbackLedger::Get().answeredTwice.fetch_add(1);
            return false;
        }
        CallbackLedger::Get().answered.fetch_add(1);
        return true;
    }
};

// Wraps a game callback at the facade's door: counted as handed in, and whatever path answers it
// (stored and answered later, or called at once), only the first call reaches the game.
// An empty callback stays empty (nothing to answer).
template <class Callback>
Callback HandIn(Callback callback) {
    if (!callback) return callback;
    CallbackLedger::Get().handedIn.fetch_add(1);
    auto once = std::make_shared<AnswerOnce>();
    return [once, inner = std::move(callback)](auto value) {
        if (once->Claim()) inner(value);
    };
}

// A game callback stored in a field: cleared before the call (so a callback that starts a new
// request may store a new one), called once, its failures swallowed.
template <class Callback, class Value>
void AnswerStored(Callback& field, Value value) {
    Callback callback = std::move(field);
    field = nullptr;
    if (!callback) return;
    try {
        callback(value);
    } catch (...) {
    }
}

// Gives the waiting place of `field` to `callBack` and starts its show with `start`; the request
// it replaces is answered with `superseded` only afterwards. A replaced callback that asks again
// at once therefore finds the new show under way (and is refused while its ad is up) instead of
// overwriting the new callback, which would then never be answered.
template <class Callback, class Value, class Start>
void Supersede(Callback& field, Callback callBack, Value superseded, Start&& start) {
    Callback previous = std::exchange(field, std::move(callBack));
    start();
    AnswerStored(previous, superseded);
}

}  // namespace VelomarkAds::helper_detail
