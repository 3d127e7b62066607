#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <thread>
#include <vector>

#include "engine/core/ThreadAnnotations.h"

// A small pool of background threads with an upper bound on their number. Threads are started
// on demand (a task arrives and no thread is idle) up to the bound; a lowered bound lets surplus
// threads end once they are idle. Tasks run in submission order as threads become free.
// A task that throws is logged and the worker goes on.
//
// Threads: every member may be called from any thread; all state is guarded by `mutex_`.
// Destruction lets running tasks finish, drops tasks not yet started, and joins the threads.
class WorkerPool {
public:
    explicit WorkerPool(std::size_t maxThreads);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // The process-wide pool used for background posting.
    static WorkerPool& Shared();

    // At least 1.
    void SetMaxThreads(std::size_t maxThreads);
    std::size_t MaxThreads() const;
    // Threads currently alive (busy or idle).
    std::size_t ThreadCount() const;

    // Queues the task and returns at once.
    void Submit(std::function<void()> task);

    // Blocks until no task is queued or running (tests and orderly shutdown).
    void WaitIdle();

private:
    void Run() EXCLUDES(mutex_);

    mutable Mutex mutex_;
    std::condition_variable workAvailable_;
    std::condition_variable idle_;
    std::deque<std::function<void()>> tasks_ GUARDED_BY(mutex_);
    std::vector<std::thread> threads_ GUARDED_BY(mutex_);
    std::size_t maxThreads_ GUARDED_BY(mutex_);
    std::size_t liveThreads_ GUARDED_BY(mutex_) = 0;
    std::size_t idleThreads_ GUARDED_BY(mutex_) = 0;
    std::size_t runningTasks_ GUARDED_BY(mutex_) = 0;
    bool stopping_ GUARDED_BY(mutex_) = false;
};
