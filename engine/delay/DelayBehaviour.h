#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "engine/core/Behaviour.h"
#include "engine/core/Routine.h"
#include "engine/delay/DownloadHandler.h"
#include "engine/services/WebRequest.h"

namespace VelomarkAds {

// Base component for everything that runs an action later: at the end of the current frame,
// after a wait, or once a condition turns false. The routines belong to this component: when its
// object is deactivated or destroyed they are abandoned and their actions never run. A request
// made while the object is inactive by its own flag is dropped without a report.
// Main thread only.
class DelayBehaviour : public Behaviour {
protected:
    // The one end-of-frame wait shared by every delayed call.
    static constexpr WaitForEndOfFrame waitForEndOfFrame{};

    // Runs `action` (if not empty) at the end of the current frame.
    void DelayDo(std::function<void()> action);
    // Waits once (seconds of game time, a frame, the end of the frame, a fixed step), then runs.
    void DelayDo(YieldInstruction wait, std::function<void()> action);
    // Custom waits: as long as the instruction keeps waiting / until / while the predicate holds.
    void DelayDo(std::shared_ptr<CustomYieldInstruction> wait, std::function<void()> action);
    void DelayDo(WaitUntil wait, std::function<void()> action);
    void DelayDo(WaitWhile wait, std::function<void()> action);

    // Runs `action` as soon as `condition` returns false, checking once per frame (at the end of
    // the frame). The first check runs inside this call, so a condition that is false at once runs
    // the action before LoopDelayDo returns.
    void LoopDelayDo(std::function<bool()> condition, std::function<void()> action);

    // A routine, not started yet, that sends `request`, waits until it is done and calls
    // `callback` with what it downloaded (first form) or with the request itself (second form).
    // Errors are not inspected: the callback reads the outcome. Start it with StartCoroutine.
    // Throws std::invalid_argument for a null request.
    [[nodiscard]] static Routine StartWebRequest(std::shared_ptr<WebRequest> request,
                                                 std::function<void(const DownloadHandler&)> callback);
    [[nodiscard]] static Routine StartWebRequest(std::shared_ptr<WebRequest> request,
                                                 std::function<void(const WebRequest&)> callback);

    // One debug log line: "<object name> :<log>".
    void DebugLog(std::string_view log) const;

private:
    bool AcceptsDelayedCalls() const;
};

}  // namespace VelomarkAds
