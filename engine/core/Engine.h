#pragma once

#include <cstdint>

#include <functional>
#include <memory>
#include <vector>

#include "engine/core/EngineSystem.h"

class Collider;
class GameObject;

// The frame loop and the process-wide engine state (scenes, behaviour lists, routines, time).
// One per process, reached through static calls; tests call ResetForTests() to start clean.
// The order of one frame is documented in FrameLoop.cpp, where Tick lives. Main thread only,
// except RequestStopFromSignal (async-signal-safe).
class Engine {
public:
    // Runs one frame. `realDt` is the unscaled seconds since the previous frame (clamped to
    // Time::maximumDeltaTime for game time). Returns false once quit has been requested.
    static bool Tick(double realDt);

    // Registers a subsystem, owned by the engine until RemoveSystem/ResetForTests. Lower
    // `order` runs first in every hook (input uses -100, physics 0, renderer 100...).
    static EngineSystem* AddSystem(std::unique_ptr<EngineSystem> system, int order = 0);
    template <class T>
    static T* AddSystem(std::unique_ptr<T> system, int order = 0) {
        T* raw = system.get();
        AddSystem(std::unique_ptr<EngineSystem>(std::move(system)), order);
        return raw;
    }
    // Calls Shutdown() on it and frees it. Safe from inside a hook (freed at the end of frame).
    static void RemoveSystem(EngineSystem* system);
    // The first live system of type T, or null. Searched only when the set of systems has
    // changed since the last call for this T (cheap enough for every frame).
    template <class T>
    static T* GetSystem() {
        static std::uint64_t seenVersion = 0;
        static T* found = nullptr;
        const std::uint64_t version = SystemsVersion();
        if (seenVersion != version) {
            found = nullptr;
            for (EngineSystem* s : Systems()) {
                if ((found = dynamic_cast<T*>(s))) break;
            }
            seenVersion = version;
        }
        return found;
    }
    static std::vector<EngineSystem*> Systems();
    // Changes (never repeats, never 0) whenever a system is added or removed or the engine is
    // reset.
    static std::uint64_t SystemsVersion();

    // Sends OnTriggerEnter/Exit(other) to every behaviour of `target` if it is active in the
    // hierarchy (physics calls these during its step).
    static void SendTriggerEnter(GameObject* target, Collider* other);
    static void SendTriggerExit(GameObject* target, Collider* other);

    // Sends OnApplicationPause(paused) / OnApplicationFocus(focused) to every behaviour of every
    // active object, when the state changes.
    static void SetApplicationPaused(bool paused);
    static bool applicationPaused();
    static void SetApplicationFocused(bool focused);

    // Asks the run to end: Tick returns false from now on and runners stop.
    static void Quit();
    static bool quitRequested();
    // Sets a flag that the next Tick turns into Quit(); callable from a signal handler.
    static void RequestStopFromSignal();

    // Sends OnApplicationQuit to every behaviour of every active object, then shuts the systems
    // down. Runners call it once at the end of a run; calling it again does nothing.
    static void Shutdown();

    // Destroys every object (no callbacks), routine, system, scene registration and listener,
    // and resets time, the random state and flags to their start values.
    static void ResetForTests();

    // Functions run by Shutdown() after OnApplicationQuit, in registration order (prefs save...).
    static void AddShutdownHook(std::function<void()> hook);
};
