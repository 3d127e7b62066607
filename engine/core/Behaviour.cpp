/*
 * Connects a behaviour to the engine's shared state: enabling, coroutines and removal on
 * destruction. Routines are owned by the engine's list and found by id, while the behaviour keeps
 * only a count.
 */
#include "engine/core/Behaviour.h"

#include "engine/core/Debug.h"
#include "engine/core/EngineInternal.h"

void Behaviour::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    // On an inactive object only the flag changes.
    if (gameObject()->activeInHierarchy()) EngineAccess::Sync(this);
}

Coroutine Behaviour::StartCoroutine(Routine routine) {
    if (!routine.valid() || routine.done()) return {};
    if (!gameObject()->activeInHierarchy()) {
        Debug::LogWarning(
            "StartCoroutine on '{}': the routine was not started because the object is inactive; activate it first",
            name());
        return {};
    }
    EngineState& s = S();
    auto owned = std::make_unique<RoutineState>();
    RoutineState* st = owned.get();
    st->id = ++s.nextRoutineId;
    st->owner = this;
    st->top = routine.Release();
    st->current = st->top;
    st->top.promise().state = st;
    s.routines.push_back(std::move(owned));
    s.routineById[st->id] = st;
    ++routineCount_;
    Coroutine handle(st->id);
    // Stepping comes last, once the routine is registered and counted, because it may finish or
    // stop itself during this first run. The handle is already built from the id, so `st` is not
    // read afterwards.
    EngineAccess::Step(st);
    return handle;
}

void Behaviour::StopCoroutine(Coroutine coroutine) {
    auto& byId = S().routineById;
    auto it = byId.find(coroutine.id());
    // Ids no longer registered and routines of other behaviours are ignored.
    if (it == byId.end() || it->second->owner != this) return;
    EngineAccess::StopRoutine(it->second);
}

void Behaviour::StopAllCoroutines() {
    if (routineCount_ > 0) EngineAccess::StopAllRoutines(this);
}

// Unregisters from the engine's lists; the engine frees behaviours only outside its passes.
Behaviour::~Behaviour() {
    EngineState& s = S();
    if (s.tearingDown) return;
    for (int k = 0; k < 3; ++k) {
        int i = listIndex_[k];
        auto& list = s.lists[k];
        if (i >= 0 && static_cast<std::size_t>(i) < list.size() && list[static_cast<std::size_t>(i)] == this) {
            // The slot is nulled, not erased, so the indices other behaviours store in listIndex_
            // stay correct; listHoles records that a gap exists.
            list[static_cast<std::size_t>(i)] = nullptr;
            s.listHoles = true;
        }
    }
    if (startQueued_) {
        for (auto& q : s.startQueue) {
            if (q == this) q = nullptr;
        }
    }
    if (routineCount_ > 0) EngineAccess::StopAllRoutines(this);
}
