#pragma once

#include <cstddef>
#include <functional>

namespace SandboxAds {

// The main-thread dispatcher: ad callbacks arrive on the SDK's thread and hand the work that must
// touch engine objects to ExecuteInUpdate; the frame loop calls Update once per frame on the main
// thread, which runs the actions in the order they were queued.
// Threads: ExecuteInUpdate may be called from any thread; the queue is guarded by a mutex. Update
// runs the actions that were queued before it started; actions queued meanwhile wait for the next
// frame (so an action that re-queues itself cannot stall a frame). An action that throws is
// logged and the others still run.
class MobileAdsEventExecutor {
public:
    static void ExecuteInUpdate(std::function<void()> action);
    // Main thread, once per frame. Returns the number of actions run.
    static std::size_t Update();
    [[nodiscard]] static std::size_t Pending();
    // Drops every queued action (tests, sandbox restart).
    static void Clear();
};

}  // namespace SandboxAds
