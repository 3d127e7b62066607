/*
 * Runs callbacks later by wrapping each one in a small coroutine that waits and then calls it. The
 * DelayDo and LoopDelayDo methods check the object's state and hand the coroutine to
 * StartCoroutine at once, while the StartWebRequest forms skip that check and return the routine
 * for the caller to start.
 */
#include "engine/delay/DelayBehaviour.h"

#include <stdexcept>
#include <string>
#include <utility>

#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"

namespace VelomarkAds {

namespace {

// Coroutine parameters are copied into the frame, so the wait and the action live as long as the
// routine; nothing refers back to the caller's stack.
template <class Wait>
Routine WaitThenRun(Wait wait, std::function<void()> action) {
    co_await std::move(wait);
    if (action) action();
}

Routine WaitThenRunCustom(std::shared_ptr<CustomYieldInstruction> wait, std::function<void()> action) {
    co_await wait;
    if (action) action();
}

// The condition must be callable, as an empty std::function throws std::bad_function_call; an
// empty action is just skipped. If the condition first returns false on its third check, two
// end-of-frame waits have passed before the action runs.
Routine LoopThenRun(std::function<bool()> condition, std::function<void()> action) {
    while (condition()) co_await WaitForEndOfFrame{};
    if (action) action();
}

Routine SendAndWait(std::shared_ptr<WebRequest> request, std::function<void(const WebRequest&)> callback) {
    request->SendWebRequest();
    // Awaited without a move because the callback still reads the request, which this frame's
    // shared_ptr keeps alive until then.
    co_await request;
    if (callback) callback(*request);
}

// Runs while SendAndWait's arguments are evaluated, so a null request throws at the
// StartWebRequest call and not later inside the routine.
std::shared_ptr<WebRequest> Checked(std::shared_ptr<WebRequest> request) {
    if (!request) throw std::invalid_argument("DelayBehaviour::StartWebRequest: the request is null");
    return request;
}

}  // namespace

// An object that is off only because of its parent still passes here and goes on to
// StartCoroutine.
bool DelayBehaviour::AcceptsDelayedCalls() const { return gameObject() != nullptr && gameObject()->activeSelf(); }

void DelayBehaviour::DelayDo(std::function<void()> action) {
    if (!AcceptsDelayedCalls()) return;
    StartCoroutine(WaitThenRun(waitForEndOfFrame, std::move(action)));
}

void DelayBehaviour::DelayDo(YieldInstruction wait, std::function<void()> action) {
    if (!AcceptsDelayedCalls()) return;
    StartCoroutine(WaitThenRun(std::move(wait), std::move(action)));
}

void DelayBehaviour::DelayDo(std::shared_ptr<CustomYieldInstruction> wait, std::function<void()> action) {
    if (!AcceptsDelayedCalls()) return;
    StartCoroutine(WaitThenRunCustom(std::move(wait), std::move(action)));
}

void DelayBehaviour::DelayDo(WaitUntil wait, std::function<void()> action) {
    if (!AcceptsDelayedCalls()) return;
    StartCoroutine(WaitThenRun(std::move(wait), std::move(action)));
}

void DelayBehaviour::DelayDo(WaitWhile wait, std::function<void()> action) {
    if (!AcceptsDelayedCalls()) return;
    StartCoroutine(WaitThenRun(std::move(wait), std::move(action)));
}

void DelayBehaviour::LoopDelayDo(std::function<bool()> condition, std::function<void()> action) {
    if (!AcceptsDelayedCalls()) return;
    StartCoroutine(LoopThenRun(std::move(condition), std::move(action)));
}

Routine DelayBehaviour::StartWebRequest(std::shared_ptr<WebRequest> request,
                                        std::function<void(const DownloadHandler&)> callback) {
    // This wrapper is never empty, so the test in SendAndWait always passes and the caller's
    // callback needs its own test here.
    return SendAndWait(Checked(std::move(request)), [callback = std::move(callback)](const WebRequest& done) {
        if (callback) callback(DownloadHandler(done));
    });
}

Routine DelayBehaviour::StartWebRequest(std::shared_ptr<WebRequest> request,
                                        std::function<void(const WebRequest&)> callback) {
    return SendAndWait(Checked(std::move(request)), std::move(callback));
}

void DelayBehaviour::DebugLog(std::string_view log) const { Debug::Log(name() + " :" + std::string(log)); }

}  // namespace VelomarkAds
