#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

// Lock annotations for clang's -Wthread-safety: a member marked GUARDED_BY(m) may only be touched
// with `m` held, a function marked REQUIRES(m) only be called with it held, and clang checks both
// at compile time (the clang builds warn, CI's fail). Other compilers see nothing.
//
//   class Queue {
//       Mutex mutex_;
//       std::deque<int> items_ GUARDED_BY(mutex_);
//       void PushLocked(int v) REQUIRES(mutex_);
//   };
//   MutexLock lock(mutex_);  // instead of std::lock_guard
//
// The analysis needs lock types it knows, so the annotated classes use Mutex / RecursiveMutex and
// MutexLock below instead of the standard ones (libstdc++'s are not annotated). Re-entry of a
// RecursiveMutex through a call chain is fine; the analysis looks at one function at a time.
#if defined(__clang__)
#define SINKHOLE_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define SINKHOLE_THREAD_ANNOTATION(x)
#endif

#define CAPABILITY(x) SINKHOLE_THREAD_ANNOTATION(capability(x))
#define SCOPED_CAPABILITY SINKHOLE_THREAD_ANNOTATION(scoped_lockable)
#define GUARDED_BY(x) SINKHOLE_THREAD_ANNOTATION(guarded_by(x))
#define PT_GUARDED_BY(x) SINKHOLE_THREAD_ANNOTATION(pt_guarded_by(x))
#define REQUIRES(...) SINKHOLE_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define EXCLUDES(...) SINKHOLE_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
#define ACQUIRE(...) SINKHOLE_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define RELEASE(...) SINKHOLE_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define TRY_ACQUIRE(...) SINKHOLE_THREAD_ANNOTATION(try_acquire_capability(__VA_ARGS__))
#define RETURN_CAPABILITY(x) SINKHOLE_THREAD_ANNOTATION(lock_returned(x))
#define NO_THREAD_SAFETY_ANALYSIS SINKHOLE_THREAD_ANNOTATION(no_thread_safety_analysis)

// std::mutex as a capability the analysis knows.
class CAPABILITY("mutex") Mutex {
public:
    void lock() ACQUIRE() { m_.lock(); }
    void unlock() RELEASE() { m_.unlock(); }
    bool try_lock() TRY_ACQUIRE(true) { return m_.try_lock(); }

    // Waits on `cv` once (held on entry and on return; wake-ups may be spurious). The caller loops
    // over its condition, so that the analysis sees the guarded reads with the lock held:
    //   while (tasks_.empty()) mutex_.Wait(workAvailable_);
    void Wait(std::condition_variable& cv) REQUIRES(this) {
        std::unique_lock<std::mutex> lock(m_, std::adopt_lock);
        cv.wait(lock);
        lock.release();
    }
    // The same up to `deadline`; false once it has passed.
    template <class Clock, class Duration>
    bool WaitUntil(std::condition_variable& cv, const std::chrono::time_point<Clock, Duration>& deadline)
        REQUIRES(this) {
        std::unique_lock<std::mutex> lock(m_, std::adopt_lock);
        const bool inTime = cv.wait_until(lock, deadline) == std::cv_status::no_timeout;
        lock.release();
        return inTime;
    }

private:
    std::mutex m_;
};

// std::recursive_mutex as a capability: the thread that holds it may take it again.
class CAPABILITY("mutex") RecursiveMutex {
public:
    void lock() ACQUIRE() { m_.lock(); }
    void unlock() RELEASE() { m_.unlock(); }
    bool try_lock() TRY_ACQUIRE(true) { return m_.try_lock(); }

private:
    std::recursive_mutex m_;
};

// Holds a Mutex or RecursiveMutex for its scope (std::lock_guard the analysis understands).
template <class M>
class SCOPED_CAPABILITY MutexLock {
public:
    explicit MutexLock(M& m) ACQUIRE(m) : m_(m) { m_.lock(); }
    ~MutexLock() RELEASE() { m_.unlock(); }
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;

private:
    M& m_;
};
template <class M>
MutexLock(M&) -> MutexLock<M>;
