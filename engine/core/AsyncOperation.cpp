/*
 * Queues callbacks until completion, then runs them in registration order.
 */
#include "engine/core/AsyncOperation.h"

#include "engine/core/EngineInternal.h"

void AsyncOperation::OnCompleted(std::function<void(AsyncOperation&)> callback) {
    if (!callback) return;
    if (done_) {
        SafeCall([&] { callback(*this); });
        return;
    }
    completed_.push_back(std::move(callback));
}

void AsyncOperation::Complete() {
    if (done_) return;
    progress_ = 1.0f;
    // Set before the callbacks run, so one that calls OnCompleted again is served immediately
    // instead of queued.
    done_ = true;
    auto callbacks = std::move(completed_);
    completed_.clear();
    for (auto& cb : callbacks) SafeCall([&] { cb(*this); });
}
