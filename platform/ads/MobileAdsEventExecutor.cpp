/*
 * Passes work from any thread to the one that calls Update, through a single process-wide queue.
 * Update takes the whole queue at once and runs it unlocked, so Pending and Clear see only actions
 * queued since then, not the batch being run.
 */
#include "platform/ads/MobileAdsEventExecutor.h"

#include <deque>
#include <exception>
#include <string>

#include "engine/core/Debug.h"
#include "engine/core/ThreadAnnotations.h"

namespace SandboxAds {

namespace {
struct Queue {
    Mutex mutex;
    std::deque<std::function<void()>> actions GUARDED_BY(mutex);
};
Queue& TheQueue() {
    static Queue queue;
    return queue;
}
}  // namespace

void MobileAdsEventExecutor::ExecuteInUpdate(std::function<void()> action) {
    // An empty std::function would throw std::bad_function_call when Update ran it.
    if (!action) return;
    Queue& queue = TheQueue();
    MutexLock lock(queue.mutex);
    queue.actions.push_back(std::move(action));
}

std::size_t MobileAdsEventExecutor::Update() {
    std::deque<std::function<void()>> batch;
    {
        Queue& queue = TheQueue();
        MutexLock lock(queue.mutex);
        // The swap empties the shared queue, so an action that calls ExecuteInUpdate appends there
        // and not to the batch being iterated.
        batch.swap(queue.actions);
    }
    for (auto& action : batch) {
        try {
            action();
        } catch (const std::exception& e) {
            Debug::LogError("[ads] a main-thread ad action threw: {}", std::string(e.what()));
        } catch (...) {
            Debug::LogError("[ads] a main-thread ad action threw a non-standard exception");
        }
    }
    // Counts throwing actions too: three actions of which one throws give 3.
    return batch.size();
}

std::size_t MobileAdsEventExecutor::Pending() {
    Queue& queue = TheQueue();
    MutexLock lock(queue.mutex);
    return queue.actions.size();
}

void MobileAdsEventExecutor::Clear() {
    Queue& queue = TheQueue();
    MutexLock lock(queue.mutex);
    queue.actions.clear();
}

}  // namespace SandboxAds
