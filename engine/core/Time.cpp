/*
 * Reads and validates the clock values held in the shared EngineState; nothing here advances time.
 * The state keeps doubles, which most getters narrow to float on return. Setters log a refused
 * value and leave the previous one in force.
 */
#include "engine/core/Time.h"

#include "engine/core/Debug.h"
#include "engine/core/EngineInternal.h"

float Time::deltaTime() {
    const EngineState& s = S();
    return static_cast<float>(s.inFixedStep ? s.fixedDeltaTime : s.deltaTime);
}
float Time::unscaledDeltaTime() { return static_cast<float>(S().unscaledDeltaTime); }
float Time::time() { return static_cast<float>(timeAsDouble()); }
// A float near 100000 s moves in steps of about 0.008 s, so long runs should take differences of
// this value rather than of time().
double Time::timeAsDouble() {
    const EngineState& s = S();
    return s.inFixedStep ? s.fixedTime : s.time;
}
float Time::unscaledTime() { return static_cast<float>(S().unscaledTime); }
double Time::unscaledTimeAsDouble() { return S().unscaledTime; }
float Time::fixedTime() { return static_cast<float>(S().fixedTime); }
float Time::fixedDeltaTime() { return static_cast<float>(S().fixedDeltaTime); }

void Time::SetFixedDeltaTime(float seconds) {
    // Written as a negated >= so that NaN, for which every comparison is false, is refused too.
    if (!(seconds >= 0.0001f)) {
        Debug::LogError("Time::SetFixedDeltaTime({}): must be at least 0.0001 s; keeping {}", seconds,
                        fixedDeltaTime());
        return;
    }
    S().fixedDeltaTime = seconds;
}

namespace {
float g_frameCpuTime = 0.0f;  // written by the runner between frames, main thread only
}  // namespace

float Time::frameCpuTime() { return g_frameCpuTime; }
// Negative and NaN inputs both fail the comparison and are stored as 0.
void Time::SetFrameCpuTime(float seconds) { g_frameCpuTime = seconds >= 0.0f ? seconds : 0.0f; }

float Time::timeScale() { return static_cast<float>(S().timeScale); }

void Time::SetTimeScale(float scale) {
    // The negated half catches NaN and negatives; exactly 0 and exactly 100 are accepted.
    if (!(scale >= 0.0f) || scale > 100.0f) {
        Debug::LogError("Time::SetTimeScale({}): must be between 0 and 100; keeping {}", scale, timeScale());
        return;
    }
    S().timeScale = scale;
}

std::int64_t Time::frameCount() { return S().frameCount; }
float Time::realtimeSinceStartup() { return static_cast<float>(S().unscaledTime); }
float Time::maximumDeltaTime() { return static_cast<float>(S().maximumDeltaTime); }

void Time::SetMaximumDeltaTime(float seconds) {
    if (!(seconds > 0.0f)) {
        Debug::LogError("Time::SetMaximumDeltaTime({}): must be positive", seconds);
        return;
    }
    S().maximumDeltaTime = seconds;
}

bool Time::inFixedTimeStep() { return S().inFixedStep; }
