#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

// The one wall clock of the process. Everything that reads dates or the ad layer's millisecond
// clock goes through it, so tests and headless runs can control time:
//  - System:  the machine's clock.
//  - Manual:  stands still until Set() or Advance() (unit tests).
//  - Virtual: starts at a chosen instant and advances only when the frame loop reports elapsed
//             game-loop time (AdvanceWithLoop), so a simulated hour of play takes seconds.
// Thread-safe: every member may be called from any thread (the state is atomic).
class Clock {
public:
    enum class Mode { System, Manual, Virtual };
    using TimePoint = std::chrono::system_clock::time_point;

    static Clock& Get();

    Mode mode() const { return mode_.load(); }
    void UseSystem();
    void UseManual(TimePoint start);
    void UseVirtual(TimePoint start);

    // UTC now.
    TimePoint Now() const;
    // Milliseconds since 1970-01-01 00:00:00 UTC.
    std::int64_t UnixMillis() const;

    // Manual and virtual modes only; ignored in system mode.
    void Set(TimePoint t);
    void Advance(std::chrono::milliseconds d);
    // Called by the frame loop with the unscaled seconds of each frame; moves a virtual clock.
    void AdvanceWithLoop(double seconds);

private:
    std::atomic<Mode> mode_{Mode::System};
    std::atomic<std::int64_t> micros_{0};  // manual and virtual: microseconds since the epoch
};
