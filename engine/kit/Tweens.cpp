/*
 * Runs tweens and delayed calls from a clock that the caller advances. Both classes follow the
 * same scheme: entries sit in a main vector, and those started while Advance is looping wait in a
 * second one and join after the loop. Cancelling or finishing only sets a flag, and flagged
 * entries are erased at the end of Advance. Both To overloads wrap their callback into one that
 * takes eased progress, so Add and Advance need to handle only a single kind of tween.
 */
#include "engine/kit/Tweens.h"

#include <algorithm>

#include "engine/core/Object.h"

namespace {

// Serves both Tween and Call lists. The returned pointer points into the vector, so it must be
// used before anything is added or erased.
template <class List>
auto* FindIn(List& list, KitHandle handle) {
    for (auto& entry : list)
        if (entry.handle == handle && !entry.cancelled) return &entry;
    // The cast gives both returns the same pointer type, which the deduced return type needs.
    return static_cast<typename List::value_type*>(nullptr);
}

}  // namespace

KitHandle Tweens::To(float from, float to, float duration, Ease ease, std::function<void(float)> onUpdate,
                     std::function<void()> onComplete, Object* owner) {
    auto progress = [from, to, onUpdate = std::move(onUpdate)](float e) {
        // e can leave 0..1 on back and elastic curves: from 0 to 10 with e = 1.1 passes 11 to the
        // callback.
        if (onUpdate) onUpdate(from + (to - from) * e);
    };
    return Add(duration, ease, std::move(progress), std::move(onComplete), owner);
}

KitHandle Tweens::To(Vector3 from, Vector3 to, float duration, Ease ease, std::function<void(Vector3)> onUpdate,
                     std::function<void()> onComplete, Object* owner) {
    auto progress = [from, to, onUpdate = std::move(onUpdate)](float e) {
        // Must be the unclamped form, or the overshoot of back and elastic curves would be cut
        // off.
        if (onUpdate) onUpdate(Vector3::LerpUnclamped(from, to, e));
    };
    return Add(duration, ease, std::move(progress), std::move(onComplete), owner);
}

KitHandle Tweens::Add(float duration, Ease ease, std::function<void(float)> onProgress,
                      std::function<void()> onComplete, Object* owner) {
    Tween tween;
    tween.handle = next_++;
    tween.duration = std::max(0.0f, duration);
    tween.ease = ease;
    tween.onUpdate = std::move(onProgress);
    tween.onComplete = std::move(onComplete);
    if (owner) {
        // An empty Ref alone could mean either no owner or a destroyed one; this flag tells the
        // two apart in Advance.
        tween.hasOwner = true;
        tween.owner = owner;
    }
    // During Advance the new tween goes to added_, because growing tweens_ could move the entry
    // whose callback is running at that moment.
    KitHandle handle = tween.handle;
    (advancing_ ? added_ : tweens_).push_back(std::move(tween));
    return handle;
}

bool Tweens::Cancel(KitHandle handle) {
    Tween* t = FindIn(tweens_, handle);
    if (!t) t = FindIn(added_, handle);
    if (!t) return false;
    t->cancelled = true;
    return true;
}

// Entries stay in the vectors until a later clean-up in Advance, which is why lookups and count()
// skip cancelled ones.
void Tweens::CancelAll() {
    for (Tween& t : tweens_) t.cancelled = true;
    for (Tween& t : added_) t.cancelled = true;
}

bool Tweens::IsRunning(KitHandle handle) const {
    auto running = [handle](const Tween& t) { return t.handle == handle && !t.cancelled; };
    return std::any_of(tweens_.begin(), tweens_.end(), running) || std::any_of(added_.begin(), added_.end(), running);
}

int Tweens::count() const {
    auto live = [](const Tween& t) { return !t.cancelled; };
    return static_cast<int>(std::count_if(tweens_.begin(), tweens_.end(), live) +
                            std::count_if(added_.begin(), added_.end(), live));
}

void Tweens::Advance(float dt) {
    dt = std::max(0.0f, dt);
    advancing_ = true;
    // Index loop: callbacks may cancel entries (flags only); additions go to added_.
    for (std::size_t i = 0; i < tweens_.size(); ++i) {
        Tween& t = tweens_[i];
        if (t.cancelled) continue;
        // Checked before onUpdate, so a tween whose owner has died makes no further call, not even
        // onComplete.
        if (t.hasOwner && !t.owner) {
            t.cancelled = true;
            continue;
        }
        t.elapsed += dt;
        bool done = t.elapsed >= t.duration;
        // With duration 0.4 and steps of 0.25, progress is 0.625 and then 1, and the surplus 0.1
        // is dropped. A zero duration is done on the first advance, so the division is never
        // reached with it.
        float progress = done ? 1.0f : t.elapsed / t.duration;
        t.onUpdate(Evaluate(t.ease, progress));
        // onUpdate may have cancelled its own tween, and then onComplete must not run.
        if (done && !tweens_[i].cancelled) {
            tweens_[i].cancelled = true;  // finished: nothing may call it again
            // The flag is already set here, so inside onComplete IsRunning() is false and Cancel()
            // returns false for this handle.
            if (auto complete = std::move(tweens_[i].onComplete)) complete();
        }
    }
    advancing_ = false;
    // Erasing waits until the loop has ended, so indexes and references stay valid while callbacks
    // run.
    std::erase_if(tweens_, [](const Tween& t) { return t.cancelled; });
    // These tweens get their first step in the next Advance and take no part of the current dt.
    for (Tween& t : added_) tweens_.push_back(std::move(t));
    added_.clear();
}

// The call never runs from inside Schedule: even with a delay of 0 it waits for an Advance, and
// for the following one if scheduled during an Advance.
KitHandle DelayedCalls::Schedule(float delaySeconds, std::function<void()> call, Object* owner) {
    Call entry;
    entry.handle = next_++;
    entry.remaining = std::max(0.0f, delaySeconds);
    entry.call = std::move(call);
    if (owner) {
        entry.hasOwner = true;
        entry.owner = owner;
    }
    KitHandle handle = entry.handle;
    (advancing_ ? added_ : calls_).push_back(std::move(entry));
    return handle;
}

bool DelayedCalls::Cancel(KitHandle handle) {
    Call* c = FindIn(calls_, handle);
    if (!c) c = FindIn(added_, handle);
    if (!c) return false;
    c->cancelled = true;
    return true;
}

void DelayedCalls::CancelAll() {
    for (Call& c : calls_) c.cancelled = true;
    for (Call& c : added_) c.cancelled = true;
}

bool DelayedCalls::IsPending(KitHandle handle) const {
    auto pending = [handle](const Call& c) { return c.handle == handle && !c.cancelled; };
    return std::any_of(calls_.begin(), calls_.end(), pending) || std::any_of(added_.begin(), added_.end(), pending);
}

int DelayedCalls::count() const {
    auto live = [](const Call& c) { return !c.cancelled; };
    return static_cast<int>(std::count_if(calls_.begin(), calls_.end(), live) +
                            std::count_if(added_.begin(), added_.end(), live));
}

void DelayedCalls::Advance(float dt) {
    dt = std::max(0.0f, dt);
    advancing_ = true;
    for (std::size_t i = 0; i < calls_.size(); ++i) {
        Call& c = calls_[i];
        if (c.cancelled) continue;
        if (c.hasOwner && !c.owner) {
            c.cancelled = true;
            continue;
        }
        c.remaining -= dt;
        // A delay of 1 with steps of 0.4 leaves 0.6, 0.2 and then -0.2, so the call fires on the
        // third step.
        if (c.remaining > 0.0f) continue;
        // Marked before the call runs, so from inside it the handle is no longer pending and
        // cannot be cancelled.
        c.cancelled = true;
        if (auto call = std::move(c.call)) call();
    }
    advancing_ = false;
    std::erase_if(calls_, [](const Call& c) { return c.cancelled; });
    for (Call& c : added_) calls_.push_back(std::move(c));
    added_.clear();
}
