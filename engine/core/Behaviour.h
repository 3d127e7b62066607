#pragma once

#include <cstdint>
#include <type_traits>

#include "engine/core/Component.h"
#include "engine/core/Routine.h"

class Collider;  // engine/physics

// A component with an enabled flag and the lifecycle hooks the engine calls (the common
// engine's MonoBehaviour). Override the hooks you need; they are public so the engine can tell
// at AddComponent time which per-frame hooks a type overrides and skip the others.
//
// Order (documented once here and in FrameLoop.cpp):
//  - Awake: once, when the object is first active in a loaded scene (inside AddComponent when
//    it already is); called even if the behaviour is disabled.
//  - OnEnable: each time the behaviour becomes enabled and its object active in the hierarchy.
//  - Start: once, at the beginning of the first frame after the first OnEnable, before that
//    frame's FixedUpdate/Update. Behaviours added during a frame get Update from the next frame.
//  - FixedUpdate (per fixed step), Update, LateUpdate: every frame while enabled and active.
//  - OnDisable: when it stops being enabled-and-active (disabled, object deactivated,
//    destroyed). OnDestroy: once, when it is freed at the end of the frame, if it was awoken.
//  - OnTriggerEnter/Exit: sent by the physics module to every behaviour of an active object
//    (enabled or not, as in the common engine).
//  - OnApplicationPause/Focus/Quit: sent to every behaviour of an active object.
class Behaviour : public Component {
public:
    ~Behaviour() override;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    // Enabled and the object active in the hierarchy (and not destroyed yet).
    bool isActiveAndEnabled() const { return activeAndEnabled_; }

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnTriggerEnter(Collider* other) { (void)other; }
    virtual void OnTriggerExit(Collider* other) { (void)other; }
    virtual void OnApplicationPause(bool paused) { (void)paused; }
    virtual void OnApplicationFocus(bool focused) { (void)focused; }
    virtual void OnApplicationQuit() {}

    // Starts `routine` owned by this behaviour and runs it up to its first suspension before
    // returning. Refused (with a warning, returning an empty Coroutine; the routine is dropped
    // unstarted) when the object is not active in the hierarchy.
    Coroutine StartCoroutine(Routine routine);
    // Stops a routine started on this behaviour (its frame is destroyed; safe from inside it).
    void StopCoroutine(Coroutine coroutine);
    void StopAllCoroutines();
    // Routines of this behaviour that have not finished.
    int runningRoutineCount() const { return routineCount_; }

    // Which per-frame hooks type T overrides (used by AddComponent; conservative: a hook that
    // cannot be inspected counts as overridden).
    enum Hook : std::uint8_t { HookFixedUpdate = 1, HookUpdate = 2, HookLateUpdate = 4 };
    template <class T>
    static constexpr std::uint8_t DetectHooks() {
        using Base = void (Behaviour::*)();
        std::uint8_t mask = 0;
        if constexpr (requires { &T::FixedUpdate; }) {
            if (!std::is_same_v<decltype(&T::FixedUpdate), Base>) mask |= HookFixedUpdate;
        } else {
            mask |= HookFixedUpdate;
        }
        if constexpr (requires { &T::Update; }) {
            if (!std::is_same_v<decltype(&T::Update), Base>) mask |= HookUpdate;
        } else {
            mask |= HookUpdate;
        }
        if constexpr (requires { &T::LateUpdate; }) {
            if (!std::is_same_v<decltype(&T::LateUpdate), Base>) mask |= HookLateUpdate;
        } else {
            mask |= HookLateUpdate;
        }
        return mask;
    }

private:
    friend struct EngineAccess;
    friend class FrameProfile;

    bool enabled_ = true;
    bool activeAndEnabled_ = false;  // OnEnable delivered and OnDisable not yet
    bool awoken_ = false;
    bool started_ = false;
    bool startQueued_ = false;
    mutable std::int16_t profileLayer_ = -1;  // FrameProfile's row for this behaviour's type, once known
    mutable std::uint8_t profileGeneration_ = 0;
    bool ticking_ = false;  // gets FixedUpdate/Update/LateUpdate: started, active and enabled, not being destroyed
    std::uint8_t hooks_ = 0;
    int routineCount_ = 0;
    int listIndex_[3] = {-1, -1, -1};  // position in the engine's FixedUpdate/Update/LateUpdate lists
};
