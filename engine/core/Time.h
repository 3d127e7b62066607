#pragma once

#include <cstdint>

// Game time of the frame loop (the common engine's Time). All values in seconds.
// Scaled values follow timeScale; unscaled ones follow the real dt handed to Engine::Tick (wall
// time in a windowed run, the fixed step in a headless run). Inside FixedUpdate (and the physics
// step), deltaTime() is fixedDeltaTime() and time() is fixedTime(). Main thread only.
class Time {
public:
    static float deltaTime();
    static float unscaledDeltaTime();
    static float time();
    static float unscaledTime();
    // Scaled time of the current (or last) fixed step.
    static float fixedTime();
    static float fixedDeltaTime();
    static void SetFixedDeltaTime(float seconds);  // default 0.02
    static float timeScale();
    static void SetTimeScale(float scale);  // >= 0; 0 pauses game time and fixed steps
    // Frames started since the engine was created or reset; the first frame is 1.
    static std::int64_t frameCount();
    // Unscaled seconds since start-up as the loop saw them (sum of the real dts).
    static float realtimeSinceStartup();
    // Upper bound of the unscaled dt that one frame feeds into game time (default 1/3 s), so a
    // stall does not trigger a burst of fixed steps.
    // Main-thread CPU seconds of the last whole frame (events, logic, physics, drawing; not the
    // wait for the display), as the runner driving the loop measured it; 0 when none measures.
    static float frameCpuTime();
    static void SetFrameCpuTime(float seconds);

    static float maximumDeltaTime();
    static void SetMaximumDeltaTime(float seconds);
    // True while FixedUpdate / the physics step runs.
    static bool inFixedTimeStep();

    // Double-precision reads for long runs.
    static double timeAsDouble();
    static double unscaledTimeAsDouble();
};
