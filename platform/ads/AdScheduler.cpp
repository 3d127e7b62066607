/*
 * Keeps tasks in one map ordered by due time and runs them from the front, on a worker thread or
 * inside the caller's RunDue. Post adds entries; WorkerLoop or PopDue moves the front one out
 * under mutex_ and the task then runs unlocked, so it may itself call Post or Clear. Destruction
 * drops what is still waiting and joins the worker.
 */
#include "platform/ads/AdScheduler.h"

#include <chrono>
#include <string>

#include <spdlog/spdlog.h>

#include "engine/core/Clock.h"
#include "engine/core/Debug.h"

namespace SandboxAds {

namespace {
// Set by WorkerLoop alone, so it stays false on a thread that calls RunDue.
thread_local bool tOnSdkThread = false;
// Upper bound of tasks one RunDue may run, so a task that keeps posting itself "now" cannot hang
// the frame; the rest wait for the next step.
constexpr std::size_t kMaxTasksPerStep = 100000;
constexpr auto kClockPoll = std::chrono::milliseconds(10);
}  // namespace

AdScheduler::AdScheduler(Mode mode) : mode_(mode) {
    if (mode_ == Mode::Threaded) worker_ = std::thread([this] { WorkerLoop(); });
}

AdScheduler::~AdScheduler() {
    {
        MutexLock lock(mutex_);
        stopping_ = true;
        queue_.clear();
    }
    wake_.notify_all();
    if (worker_.joinable()) worker_.join();
}

void AdScheduler::Post(std::int64_t dueMillis, std::function<void()> task) {
    {
        MutexLock lock(mutex_);
        // Once the destructor has set stopping_, a task posted late is dropped silently.
        if (stopping_) return;
        // The sequence number keeps equal due times apart: two tasks due at 500 become (500, 7)
        // and (500, 8) and run in that order.
        queue_.emplace(std::make_pair(dueMillis, nextSeq_++), std::move(task));
    }
    wake_.notify_all();
}

bool AdScheduler::PopDue(std::int64_t nowMillis, std::function<void()>& task) {
    MutexLock lock(mutex_);
    if (queue_.empty() || queue_.begin()->first.first > nowMillis) return false;
    task = std::move(queue_.begin()->second);
    queue_.erase(queue_.begin());
    return true;
}

std::size_t AdScheduler::RunDue(std::int64_t nowMillis) {
    if (mode_ != Mode::Stepped) return 0;
    std::size_t ran = 0;
    std::function<void()> task;
    while (ran < kMaxTasksPerStep && PopDue(nowMillis, task)) {
        task();
        ++ran;
    }
    if (ran == kMaxTasksPerStep) spdlog::warn("[ads] {} events in one step; the rest wait for the next", ran);
    return ran;
}

std::size_t AdScheduler::Pending() const {
    MutexLock lock(mutex_);
    return queue_.size();
}

void AdScheduler::Clear() {
    MutexLock lock(mutex_);
    queue_.clear();
}

bool AdScheduler::OnSdkThread() { return tOnSdkThread; }

void AdScheduler::WorkerLoop() {
    tOnSdkThread = true;
    mutex_.lock();
    while (!stopping_) {
        if (queue_.empty()) {
            // Has no predicate; a spurious wake-up just goes round the loop and checks stopping_
            // and the queue again.
            mutex_.Wait(wake_);
            continue;
        }
        const std::int64_t now = Clock::Get().MonotonicMillis();
        const std::int64_t due = queue_.begin()->first.first;
        if (due > now) {
            // A task due in 250 ms is awaited in slices of at most 10 ms.
            const auto wait = std::min<std::chrono::milliseconds>(std::chrono::milliseconds(due - now), kClockPoll);
            mutex_.WaitUntil(wake_, std::chrono::steady_clock::now() + wait);
            continue;
        }
        std::function<void()> task = std::move(queue_.begin()->second);
        queue_.erase(queue_.begin());
        mutex_.unlock();
        try {
            // An exception leaving the thread function would terminate the process, so it is
            // logged and the loop goes on.
            task();
        } catch (const std::exception& e) {
            Debug::LogError("[ads] an SDK task threw: {}", std::string(e.what()));
        }
        mutex_.lock();
    }
    mutex_.unlock();
}

}  // namespace SandboxAds
