#include "engine/core/Routine.h"

#include "engine/core/Debug.h"
#include "engine/core/EngineInternal.h"
#include "engine/core/FrameProfile.h"
#include "engine/core/Time.h"

// ---- awaiter hooks ----

void routine_detail::Suspend(RoutineState* state, WaitSpec&& wait) {
    if (!state) return;
    EngineState& s = S();
    state->wait = std::move(wait);
    ++s.waiting[static_cast<int>(state->wait.kind)];
    state->waitFrame = s.frameCount;
    state->waitTick = s.passTick;
    if (state->wait.kind == WaitKind::Seconds) state->until = Time::timeAsDouble() + state->wait.seconds;
    if (state->wait.kind == WaitKind::SecondsRealtime) state->until = s.unscaledTime + state->wait.seconds;
}

void routine_detail::SetCurrent(RoutineState* state, std::coroutine_handle<> current) {
    if (state) state->current = current;
}

void routine_detail::Fail(RoutineState* state) {
    if (state) state->failed = true;
}

bool routine_detail::Failed(const RoutineState* state) { return state && state->failed; }

void Routine::promise_type::unhandled_exception() {
    try {
        throw;
    } catch (const std::exception& e) {
        Debug::LogException(e);
    } catch (...) {
        Debug::LogException(std::string_view("unknown exception in a routine"));
    }
    routine_detail::Fail(state);
}

bool Coroutine::isDone() const {
    if (id_ == 0) return true;
    auto& byId = S().routineById;
    auto it = byId.find(id_);
    return it == byId.end() || it->second->finished || it->second->abandoned;
}

// ---- scheduler ----

namespace {
void ClearWait(RoutineState* st) {
    if (st->wait.kind == WaitKind::None) return;
    --S().waiting[static_cast<int>(st->wait.kind)];
    st->wait.kind = WaitKind::None;
    st->wait.keepWaiting = nullptr;
}
}  // namespace

// Resumes the innermost frame; the routine runs until its next suspension or its end.
void EngineAccess::Step(RoutineState* st) {
    ClearWait(st);
    st->running = true;
    st->current.resume();
    st->running = false;
    if (st->top.done() || st->failed || st->abandoned) Finish(st);
}

// Destroys the frames (the top frame owns the nested ones) and drops the record from the owner.
// The record itself is removed from the list by CompactRoutines.
void EngineAccess::Finish(RoutineState* st) {
    if (st->finished) return;
    st->finished = true;
    EngineState& s = S();
    s.routineById.erase(st->id);
    if (st->owner) --st->owner->routineCount_;
    st->owner = nullptr;
    s.routineFinishedSinceCompact = true;
    Routine::Handle top = std::exchange(st->top, {});
    st->current = {};
    ClearWait(st);
    if (top) top.destroy();
}

void EngineAccess::StopRoutine(RoutineState* st) {
    if (st->finished) return;
    if (st->running) {
        st->abandoned = true;  // ends when it next suspends (Step finishes it)
        return;
    }
    Finish(st);
}

void EngineAccess::StopAllRoutines(Behaviour* b) {
    auto& routines = S().routines;
    for (std::size_t i = 0; i < routines.size() && b->routineCount_ > 0; ++i) {
        RoutineState* st = routines[i].get();
        if (st->owner == b && !st->abandoned) StopRoutine(st);
    }
}

// Routines waiting on frames, times and conditions (after Update). A wait begun in this frame
// resumes in a later frame at the earliest.
void EngineAccess::RunFramePass() {
    EngineState& s = S();
    ++s.passTick;
    if (s.waiting[static_cast<int>(WaitKind::NextFrame)] + s.waiting[static_cast<int>(WaitKind::Seconds)] +
            s.waiting[static_cast<int>(WaitKind::SecondsRealtime)] + s.waiting[static_cast<int>(WaitKind::Condition)] ==
        0) {
        return;
    }
    std::size_t n = s.routines.size();
    for (std::size_t i = 0; i < n; ++i) {
        RoutineState* st = s.routines[i].get();
        if (st->finished || st->running || st->abandoned || st->waitFrame >= s.frameCount) continue;
        bool ready = false;
        switch (st->wait.kind) {
            case WaitKind::NextFrame: ready = true; break;
            // The tolerance absorbs rounding of summed frame times (30 frames of 1/60 s = 0.5 s).
            case WaitKind::Seconds: ready = s.time + 1e-9 >= st->until; break;
            case WaitKind::SecondsRealtime: ready = s.unscaledTime + 1e-9 >= st->until; break;
            case WaitKind::Condition: {
                // Marked running while the predicate runs: a predicate that stops its own
                // routine (or deactivates the owner) must not free the function it runs in.
                bool keep = true;
                st->running = true;
                try {
                    keep = st->wait.keepWaiting && st->wait.keepWaiting();
                } catch (const std::exception& e) {
                    Debug::LogException(e);
                    st->failed = true;
                }
                st->running = false;
                if (st->failed || st->abandoned) {
                    Finish(st);
                    continue;
                }
                ready = !keep;
                break;
            }
            default: break;
        }
        if (ready && !st->finished) {
            FrameProfile::Scope layer(FrameProfile::enabled() && st->owner ? FrameProfile::LayerOf(st->owner) : 0);
            Step(st);
        }
    }
}

// Routines waiting for the end of the frame or for a fixed step.
void EngineAccess::RunTickPass(WaitKind kind) {
    EngineState& s = S();
    std::uint64_t tick = ++s.passTick;
    if (s.waiting[static_cast<int>(kind)] == 0) return;
    std::size_t n = s.routines.size();
    for (std::size_t i = 0; i < n; ++i) {
        RoutineState* st = s.routines[i].get();
        if (st->finished || st->running || st->abandoned || st->wait.kind != kind || st->waitTick >= tick) continue;
        FrameProfile::Scope layer(FrameProfile::enabled() && st->owner ? FrameProfile::LayerOf(st->owner) : 0);
        Step(st);
    }
}

void EngineAccess::CompactRoutines() {
    EngineState& s = S();
    if (!s.routineFinishedSinceCompact) return;
    s.routineFinishedSinceCompact = false;
    std::erase_if(s.routines, [](const std::unique_ptr<RoutineState>& st) { return st->finished; });
}

void EngineAccess::DestroyAllRoutines() {
    EngineState& s = S();
    // Finishing may run destructors of routine locals that stop other routines; loop by index.
    for (std::size_t i = 0; i < s.routines.size(); ++i) {
        RoutineState* st = s.routines[i].get();
        st->running = false;
        Finish(st);
    }
    s.routines.clear();
    s.routineById.clear();
}
