#pragma once

#include <cstdint>

// Paces the windowed frame loop to the display's 60 Hz with a fixed step of game time. Each frame
// advances the game by whole periods: one when the frame is on time, more when frames were
// missed (so game time keeps up with the clock), capped at `maxSteps`. After a frame that came
// back early (no vsync, or a display faster than 60 Hz) the loop sleeps out the rest of the
// period instead of spinning; while the window is minimised or unfocused nothing is shown, and
// it waits `idlePeriod` between frames. Times in seconds on any monotonic clock. Pure arithmetic,
// so tests drive it with made-up times.
class FramePacer {
public:
    static constexpr double kPeriod = 1.0 / 60.0;
    static constexpr double kIdlePeriod = 0.1;

    explicit FramePacer(double period = kPeriod, int maxSteps = 6) : period_(period), maxSteps_(maxSteps) {}

    // Game seconds for the frame that starts at `now`.
    double BeginFrame(double now);
    // Seconds to wait after the frame that started at the last BeginFrame, `now` being the time
    // it finished; `idle`: nothing is on screen.
    double WaitAfterFrame(double now, bool idle) const;

private:
    double period_;
    int maxSteps_;
    bool started_ = false;
    double due_ = 0.0;  // when the frame that started last was due
};
