#pragma once

#include <concepts>
#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <variant>

// Routines: C++20 coroutines owned by a Behaviour and stepped by the frame loop (the common
// engine's coroutines).
//
//   Routine Blink(float seconds) {
//       while (true) {
//           co_await WaitForSeconds{seconds};         // scaled game time
//           Toggle();
//           co_await WaitUntil{[this] { return ready; }};
//           co_await FadeOut();                        // another Routine, runs inside this one
//           co_await request;                          // anything with bool isDone() const
//       }
//   }
//   Coroutine c = behaviour->StartCoroutine(Blink(0.5f));
//
// A routine does nothing until StartCoroutine; StartCoroutine runs it synchronously up to its
// first suspension. Where each kind of wait resumes in the frame is documented in FrameLoop.cpp.
// Deactivating or destroying the owner's GameObject abandons its routines (their frames are
// destroyed, so locals are destructed and the code after the wait never runs); disabling only
// the Behaviour does not. An exception escaping a routine is logged and ends that routine (with
// every routine it was awaiting or awaited by). Main thread only.
//
// Lifetimes: a member-function routine uses `this`, so start it on that same behaviour (it is
// abandoned before `this` goes away). A lambda's captures live in the lambda object, not in the
// coroutine frame: pass what the routine needs as parameters (copied into the frame) instead of
// capturing, unless the lambda object outlives the routine.

// ---- waits ----

// One frame: resumes after the next frame's Update (the common engine's `yield return null`).
struct NextFrame {};
// Scaled game time (Time::time), at least one frame.
struct WaitForSeconds {
    float seconds = 0.0f;
};
// Unscaled time (Time::unscaledTime), at least one frame.
struct WaitForSecondsRealtime {
    float seconds = 0.0f;
};
// After rendering of the current frame (the next frame's when already there).
struct WaitForEndOfFrame {};
// After the next fixed step's physics (which may be several frames away at low time scale).
struct WaitForFixedUpdate {};
// Suspends until pred() returns true; checked at once, then once per frame after Update.
struct WaitUntil {
    std::function<bool()> pred;
};
// Suspends while pred() returns true; checked at once, then once per frame after Update.
struct WaitWhile {
    std::function<bool()> pred;
};

// A wait instruction chosen at run time (for APIs that take "one of the built-in waits").
using YieldInstruction =
    std::variant<NextFrame, WaitForSeconds, WaitForSecondsRealtime, WaitForEndOfFrame, WaitForFixedUpdate>;

// Base for custom waits: the routine stays suspended while keepWaiting() returns true (checked
// at once, then once per frame after Update).
class CustomYieldInstruction {
public:
    virtual ~CustomYieldInstruction() = default;
    virtual bool keepWaiting() const = 0;
};

// Anything that can be awaited for completion: web requests, async operations, Coroutine.
template <class T>
concept HasIsDone = requires(const T& t) {
    { t.isDone() } -> std::convertible_to<bool>;
};

// ---- scheduler interface used by the awaiters (implemented in Routine.cpp) ----

struct RoutineState;  // one started routine (top level), owned by the engine's scheduler

enum class WaitKind : std::uint8_t { None, NextFrame, Seconds, SecondsRealtime, EndOfFrame, FixedUpdate, Condition };

struct WaitSpec {
    WaitKind kind = WaitKind::None;
    double seconds = 0.0;
    std::function<bool()> keepWaiting;  // Condition only: resume when it returns false
};

namespace routine_detail {
void Suspend(RoutineState* state, WaitSpec&& wait);
void SetCurrent(RoutineState* state, std::coroutine_handle<> current);
void Fail(RoutineState* state);
bool Failed(const RoutineState* state);
}  // namespace routine_detail

// ---- Routine ----

// The return type of a routine function. Move-only; owns its coroutine frame until it is
// started (StartCoroutine) or awaited by another routine.
class [[nodiscard]] Routine {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            Reset();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    ~Routine() { Reset(); }

    bool valid() const { return static_cast<bool>(handle_); }
    bool done() const { return !handle_ || handle_.done(); }
    Handle handle() const { return handle_; }
    // Gives up ownership of the frame (the scheduler takes it).
    Handle Release() { return std::exchange(handle_, {}); }

private:
    void Reset() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    Handle handle_;
};

// Suspends on one WaitSpec; conditions are checked once before suspending.
struct RoutineWaitAwaiter {
    WaitSpec wait;
    bool await_ready() const { return wait.kind == WaitKind::Condition && !wait.keepWaiting(); }
    template <class P>
    void await_suspend(std::coroutine_handle<P> h) {
        routine_detail::Suspend(h.promise().state, std::move(wait));
    }
    void await_resume() const noexcept {}
};

// Runs an awaited child routine inside the caller: the child starts at once and the caller
// resumes when it ends. Owns the child frame (destroyed with the caller's frame).
struct RoutineNestedAwaiter {
    Routine child;
    bool await_ready() const { return child.done(); }
    template <class P>
    std::coroutine_handle<> await_suspend(std::coroutine_handle<P> parent);
    void await_resume() const noexcept {}
};

struct Routine::promise_type {
    RoutineState* state = nullptr;   // the top-level record this frame runs under
    std::coroutine_handle<> parent;  // the awaiting routine, for nested routines

    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }

    struct FinalAwaiter {
        bool await_ready() const noexcept { return false; }
        std::coroutine_handle<> await_suspend(Handle h) noexcept {
            promise_type& p = h.promise();
            if (p.parent && p.state && !routine_detail::Failed(p.state)) {
                routine_detail::SetCurrent(p.state, p.parent);
                return p.parent;
            }
            return std::noop_coroutine();
        }
        void await_resume() const noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception();

    static RoutineWaitAwaiter Wait(WaitKind kind, double seconds = 0.0) { return {WaitSpec{kind, seconds, {}}}; }
    static RoutineWaitAwaiter Condition(std::function<bool()> keepWaiting) {
        return {WaitSpec{WaitKind::Condition, 0.0, std::move(keepWaiting)}};
    }

    RoutineWaitAwaiter await_transform(NextFrame) { return Wait(WaitKind::NextFrame); }
    RoutineWaitAwaiter await_transform(WaitForSeconds w) { return Wait(WaitKind::Seconds, w.seconds); }
    RoutineWaitAwaiter await_transform(WaitForSecondsRealtime w) { return Wait(WaitKind::SecondsRealtime, w.seconds); }
    RoutineWaitAwaiter await_transform(WaitForEndOfFrame) { return Wait(WaitKind::EndOfFrame); }
    RoutineWaitAwaiter await_transform(WaitForFixedUpdate) { return Wait(WaitKind::FixedUpdate); }
    RoutineWaitAwaiter await_transform(const YieldInstruction& w) {
        return std::visit([this](auto x) { return await_transform(x); }, w);
    }
    RoutineWaitAwaiter await_transform(WaitUntil w) {
        auto pred = std::move(w.pred);
        return Condition([pred = std::move(pred)] { return pred && !pred(); });
    }
    RoutineWaitAwaiter await_transform(WaitWhile w) {
        auto pred = std::move(w.pred);
        return Condition([pred = std::move(pred)] { return pred && pred(); });
    }
    // The instruction must outlive the wait (a local of the routine, or a member).
    RoutineWaitAwaiter await_transform(const CustomYieldInstruction& c) {
        return Condition([&c] { return c.keepWaiting(); });
    }
    RoutineWaitAwaiter await_transform(std::shared_ptr<CustomYieldInstruction> c) {
        return Condition([c = std::move(c)] { return c && c->keepWaiting(); });
    }
    // Web requests, AsyncOperation, Coroutine...: an lvalue is referenced (it must outlive the
    // wait), an rvalue is moved into the wait, pointers and shared pointers are copied.
    template <class T>
    requires HasIsDone<std::remove_cvref_t<T>> RoutineWaitAwaiter await_transform(T&& x) {
        if constexpr (std::is_lvalue_reference_v<T>) {
            return Condition([&x] { return !x.isDone(); });
        } else {
            return Condition([v = std::move(x)] { return !v.isDone(); });
        }
    }
    template <class T>
    requires HasIsDone<T> RoutineWaitAwaiter await_transform(T* x) {
        return Condition([x] { return x && !x->isDone(); });
    }
    template <class T>
    requires HasIsDone<T> RoutineWaitAwaiter await_transform(std::shared_ptr<T> x) {
        return Condition([x = std::move(x)] { return x && !x->isDone(); });
    }
    RoutineNestedAwaiter await_transform(Routine&& child) { return {std::move(child)}; }
    RoutineNestedAwaiter await_transform(Routine& child) { return {std::move(child)}; }
};

template <class P>
std::coroutine_handle<> RoutineNestedAwaiter::await_suspend(std::coroutine_handle<P> parent) {
    Routine::Handle h = child.handle();
    h.promise().parent = parent;
    h.promise().state = parent.promise().state;
    routine_detail::SetCurrent(h.promise().state, h);
    return h;
}

// A handle to a started routine (the common engine's Coroutine object); empty when the start
// was refused. Copyable; says whether the routine has finished (or been abandoned), so a routine
// can `co_await StartCoroutine(Other())`.
class Coroutine {
public:
    Coroutine() = default;
    explicit Coroutine(std::uint64_t id) : id_(id) {}
    std::uint64_t id() const { return id_; }
    explicit operator bool() const { return id_ != 0; }
    // True when empty, finished, stopped or abandoned.
    bool isDone() const;
    bool operator==(const Coroutine&) const = default;

private:
    std::uint64_t id_ = 0;
};
