/*
 * Runs submitted tasks in the background on threads started on demand, up to a limit. Submit
 * queues a task and either starts a thread or wakes an idle one; Run is the loop of each thread,
 * taking tasks from the front. The queue, counters, limit and stop flag are shared under mutex_.
 */
#include "eventbus/WorkerPool.h"

#include <algorithm>
#include <exception>

#include "engine/core/Debug.h"

WorkerPool::WorkerPool(std::size_t maxThreads) {
    MutexLock lock(mutex_);
    maxThreads_ = std::max<std::size_t>(1, maxThreads);
}

// Drops queued tasks but waits for running ones. Joining happens outside the lock because a worker
// needs mutex_ to leave Run.
WorkerPool::~WorkerPool() {
    std::vector<std::thread> threads;
    {
        MutexLock lock(mutex_);
        stopping_ = true;
        tasks_.clear();
        // No thread is added once stopping_ is set: Submit refuses.
        threads.swap(threads_);
    }
    workAvailable_.notify_all();
    for (std::thread& thread : threads) {
        if (thread.joinable()) thread.join();
    }
}

WorkerPool& WorkerPool::Shared() {
    static WorkerPool pool(std::max(1u, std::thread::hardware_concurrency()));
    return pool;
}

void WorkerPool::SetMaxThreads(std::size_t maxThreads) {
    {
        MutexLock lock(mutex_);
        // Lowering 8 to 5 with 8 live threads lets three end, busy ones after their current task.
        maxThreads_ = std::max<std::size_t>(1, maxThreads);
    }
    workAvailable_.notify_all();  // surplus idle threads wake up and end
}

std::size_t WorkerPool::MaxThreads() const {
    MutexLock lock(mutex_);
    return maxThreads_;
}

std::size_t WorkerPool::ThreadCount() const {
    MutexLock lock(mutex_);
    return liveThreads_;
}

void WorkerPool::Submit(std::function<void()> task) {
    MutexLock lock(mutex_);
    if (stopping_) return;
    tasks_.push_back(std::move(task));
    if (idleThreads_ == 0 && liveThreads_ < maxThreads_) {
        // Counted here, not in Run, so the next Submit sees this thread even before it has begun.
        ++liveThreads_;
        threads_.emplace_back([this] { Run(); });
    } else {
        workAvailable_.notify_one();
    }
}

void WorkerPool::WaitIdle() {
    MutexLock lock(mutex_);
    while (!tasks_.empty() || runningTasks_ != 0) mutex_.Wait(idle_);
}

void WorkerPool::Run() {
    mutex_.lock();
    for (;;) {
        ++idleThreads_;
        while (!stopping_ && tasks_.empty() && liveThreads_ <= maxThreads_) mutex_.Wait(workAvailable_);
        --idleThreads_;
        if (stopping_ || (tasks_.empty() && liveThreads_ > maxThreads_)) break;
        if (tasks_.empty()) continue;
        std::function<void()> task = std::move(tasks_.front());
        tasks_.pop_front();
        ++runningTasks_;
        // Unlocked while the task runs, so others can submit and take work.
        mutex_.unlock();
        // An exception escaping the thread function would terminate the process.
        try {
            task();
        } catch (const std::exception& e) {
            Debug::LogError("WorkerPool: background task failed: {}", std::string(e.what()));
        } catch (...) {
            Debug::LogError("WorkerPool: background task failed with a non-standard exception");
        }
        mutex_.lock();
        --runningTasks_;
        if (tasks_.empty() && runningTasks_ == 0) idle_.notify_all();
        if (liveThreads_ > maxThreads_) break;
    }
    --liveThreads_;
    if (tasks_.empty() && runningTasks_ == 0) idle_.notify_all();
    mutex_.unlock();
}
