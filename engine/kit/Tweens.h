#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/kit/Easing.h"
#include "engine/math/Vector3.h"

class Object;

// Handle of a running tween or delayed call; 0 is "none". Handles are never reused.
using KitHandle = std::uint64_t;

// Value tweens. Advance(dt) moves every tween by dt seconds (the kit driver passes scaled game
// time each frame). Each tween calls onUpdate with the eased value every advance, including the
// exact end value on its last one, and then onComplete exactly once. A cancelled tween calls
// neither again. A tween bound to an owner object is cancelled silently once that object is
// destroyed, so callbacks never touch a dead object. Callbacks may start and cancel tweens.
// Main thread only.
class Tweens {
public:
    KitHandle To(float from, float to, float duration, Ease ease, std::function<void(float)> onUpdate,
                 std::function<void()> onComplete = {}, Object* owner = nullptr);
    KitHandle To(Vector3 from, Vector3 to, float duration, Ease ease, std::function<void(Vector3)> onUpdate,
                 std::function<void()> onComplete = {}, Object* owner = nullptr);

    // False when the tween had already finished or been cancelled.
    bool Cancel(KitHandle handle);
    void CancelAll();
    bool IsRunning(KitHandle handle) const;
    int count() const;

    // Seconds, >= 0 (negative counts as 0).
    void Advance(float dt);

private:
    struct Tween {
        KitHandle handle = 0;
        float duration = 0;
        float elapsed = 0;
        Ease ease = Ease::Linear;
        std::function<void(float)> onUpdate;  // eased progress 0..1 (overshooting for back/elastic)
        std::function<void()> onComplete;
        bool hasOwner = false;
        Ref<Object> owner;
        bool cancelled = false;
    };
    KitHandle Add(float duration, Ease ease, std::function<void(float)> onProgress, std::function<void()> onComplete,
                  Object* owner);

    std::vector<Tween> tweens_;
    std::vector<Tween> added_;  // started during Advance; join after it
    bool advancing_ = false;
    KitHandle next_ = 1;
};

// Calls run once after a delay. Same clock, ownership and re-entrancy rules as Tweens; a call
// fires in the first Advance at which its delay has fully elapsed.
class DelayedCalls {
public:
    KitHandle Schedule(float delaySeconds, std::function<void()> call, Object* owner = nullptr);
    bool Cancel(KitHandle handle);
    void CancelAll();
    bool IsPending(KitHandle handle) const;
    int count() const;
    void Advance(float dt);

private:
    struct Call {
        KitHandle handle = 0;
        float remaining = 0;
        std::function<void()> call;
        bool hasOwner = false;
        Ref<Object> owner;
        bool cancelled = false;
    };
    std::vector<Call> calls_;
    std::vector<Call> added_;
    bool advancing_ = false;
    KitHandle next_ = 1;
};
