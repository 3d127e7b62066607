#include "eventbus/WorkerPool.h"

#include <algorithm>
#include <exception>

#include "engine/core/Debug.h"

WorkerPool::WorkerPool(std::size_t maxThreads) : maxThreads_(std::max<std::size_t>(1, maxThreads)) {}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        tasks_.clear();
    }
    workAvailable_.notify_all();
    for (std::thread& thread : threads_) {
        if (thread.joinable()) thread.join();
    }
}

WorkerPool& WorkerPool::Shared() {
    static WorkerPool pool(std::max(1u, std::thread::hardware_concurrency()));
    return pool;
}

void WorkerPool::SetMaxThreads(std::size_t maxThreads) {
    {
        std::lock_guard lock(mutex_);
        maxThreads_ = std::max<std::size_t>(1, maxThreads);
    }
    workAvailable_.notify_all();  // surplus idle threads wake up and end
}

std::size_t WorkerPool::MaxThreads() const {
    std::lock_guard lock(mutex_);
    return maxThreads_;
}

std::size_t WorkerPool::ThreadCount() const {
    std::lock_guard lock(mutex_);
    return liveThreads_;
}

void WorkerPool::Submit(std::function<void()> task) {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    tasks_.push_back(std::move(task));
    if (idleThreads_ == 0 && liveThreads_ < maxThreads_) {
        ++liveThreads_;
        threads_.emplace_back([this] { Run(); });
    } else {
        workAvailable_.notify_one();
    }
}

void WorkerPool::WaitIdle() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return tasks_.empty() && runningTasks_ == 0; });
}

void WorkerPool::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        ++idleThreads_;
        workAvailable_.wait(lock, [this] { return stopping_ || !tasks_.empty() || liveThreads_ > maxThreads_; });
        --idleThreads_;
        if (stopping_ || (tasks_.empty() && liveThreads_ > maxThreads_)) break;
        if (tasks_.empty()) continue;
        std::function<void()> task = std::move(tasks_.front());
        tasks_.pop_front();
        ++runningTasks_;
        lock.unlock();
        try {
            task();
        } catch (const std::exception& e) {
            Debug::LogError("WorkerPool: background task failed: {}", std::string(e.what()));
        } catch (...) {
            Debug::LogError("WorkerPool: background task failed with a non-standard exception");
        }
        lock.lock();
        --runningTasks_;
        if (tasks_.empty() && runningTasks_ == 0) idle_.notify_all();
        if (liveThreads_ > maxThreads_) break;
    }
    --liveThreads_;
    if (tasks_.empty() && runningTasks_ == 0) idle_.notify_all();
}
