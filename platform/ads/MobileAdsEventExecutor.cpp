#include "platform/ads/MobileAdsEventExecutor.h"

#include <deque>
#include <exception>
#include <mutex>

#include <spdlog/spdlog.h>

namespace SandboxAds {

namespace {
struct Queue {
    std::mutex mutex;
    std::deque<std::function<void()>> actions;
};
Queue& TheQueue() {
    static Queue queue;
    return queue;
}
}  // namespace

void MobileAdsEventExecutor::ExecuteInUpdate(std::function<void()> action) {
    if (!action) return;
    Queue& queue = TheQueue();
    std::lock_guard lock(queue.mutex);
    queue.actions.push_back(std::move(action));
}

std::size_t MobileAdsEventExecutor::Update() {
    std::deque<std::function<void()>> batch;
    {
        Queue& queue = TheQueue();
        std::lock_guard lock(queue.mutex);
        batch.swap(queue.actions);
    }
    for (auto& action : batch) {
        try {
            action();
        } catch (const std::exception& e) {
            spdlog::error("[ads] a main-thread ad action threw: {}", e.what());
        } catch (...) {
            spdlog::error("[ads] a main-thread ad action threw a non-standard exception");
        }
    }
    return batch.size();
}

std::size_t MobileAdsEventExecutor::Pending() {
    Queue& queue = TheQueue();
    std::lock_guard lock(queue.mutex);
    return queue.actions.size();
}

void MobileAdsEventExecutor::Clear() {
    Queue& queue = TheQueue();
    std::lock_guard lock(queue.mutex);
    queue.actions.clear();
}

}  // namespace SandboxAds
