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
// Beside the wall time it keeps a monotonic reading (MonotonicMillis), which only moves forward
// with elapsed time, as a phone's uptime clock: what times waits and delays (the ads SDK) reads
// it, so a device clock set back or forward does not stretch or cut them. In system mode it is
// the machine's steady clock; in manual and virtual modes, Advance, AdvanceWithLoop and a forward
// Set move it by the same amount, while a backward Set or Advance and every SetWallClock leave it
// where it is.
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

    // Milliseconds of a clock that never goes back; its zero is arbitrary (compare readings).
    std::int64_t MonotonicMillis() const;

    // Manual and virtual modes only; ignored in system mode. Time passing: the monotonic reading
    // follows forward moves.
    void Set(TimePoint t);
    void Advance(std::chrono::milliseconds d);
    // The device's date and time changed by hand: only the wall time moves.
    void SetWallClock(TimePoint t);
    // Called by the frame loop with the unscaled seconds of each frame; moves a virtual clock.
    void AdvanceWithLoop(double seconds);

private:
    void MoveWall(std::int64_t deltaMicros, bool timePasses);

    std::atomic<Mode> mode_{Mode::System};
    std::atomic<std::int64_t> micros_{0};           // manual and virtual: microseconds since the epoch
    std::atomic<std::int64_t> monotonicMicros_{0};  // manual and virtual: microseconds of elapsed time
};
