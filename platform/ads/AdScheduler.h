#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <thread>
#include <utility>

#include "engine/core/ThreadAnnotations.h"

namespace SandboxAds {

// The sandbox network's event queue: tasks due at a millisecond of the monotonic clock
// (Clock::Get().MonotonicMillis(), as a phone SDK times its work on the uptime clock: a device
// clock set back or forward neither delays nor hurries an event).
//  - Threaded: a worker thread (the "SDK thread") runs each task when the clock reaches it. It
//    re-reads the clock at least every 10 ms of real time, so a manual or virtual clock that moves
//    on is noticed.
//  - Stepped: nothing runs until RunDue(now), which runs on the caller's thread every task due at
//    or before now, in due order and, for equal times, in the order they were posted (including
//    tasks posted meanwhile that are already due).
// Threads: Post, Pending and Clear may be called from any thread; queue_, nextSeq_ and stopping_
// are guarded by mutex_. Tasks run outside the lock.
class AdScheduler {
public:
    enum class Mode { Threaded, Stepped };

    explicit AdScheduler(Mode mode);
    ~AdScheduler();
    AdScheduler(const AdScheduler&) = delete;
    AdScheduler& operator=(const AdScheduler&) = delete;

    [[nodiscard]] Mode GetMode() const { return mode_; }
    void Post(std::int64_t dueMillis, std::function<void()> task);
    // Stepped mode; in threaded mode does nothing and returns 0. Returns the number of tasks run.
    std::size_t RunDue(std::int64_t nowMillis);
    [[nodiscard]] std::size_t Pending() const;
    void Clear();

    // True on a scheduler's worker thread.
    [[nodiscard]] static bool OnSdkThread();

private:
    void WorkerLoop() EXCLUDES(mutex_);
    bool PopDue(std::int64_t nowMillis, std::function<void()>& task) EXCLUDES(mutex_);

    const Mode mode_;
    mutable Mutex mutex_;
    std::condition_variable wake_;
    std::map<std::pair<std::int64_t, std::uint64_t>, std::function<void()>> queue_ GUARDED_BY(mutex_);  // (due, seq)
    std::uint64_t nextSeq_ GUARDED_BY(mutex_) = 0;
    bool stopping_ GUARDED_BY(mutex_) = false;
    std::thread worker_;
};

}  // namespace SandboxAds
