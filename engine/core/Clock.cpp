/*
 * Serves time either from the system clocks or from two stored microsecond counters, one for wall
 * time and one for elapsed time. Set, SetWallClock, Advance and AdvanceWithLoop all go through
 * MoveWall, which decides whether the elapsed counter follows.
 */
#include "engine/core/Clock.h"

namespace {
std::int64_t ToMicros(Clock::TimePoint t) {
    return std::chrono::duration_cast<std::chrono::microseconds>(t.time_since_epoch()).count();
}
}  // namespace

Clock& Clock::Get() {
    static Clock clock;
    return clock;
}

void Clock::UseSystem() { mode_ = Mode::System; }

void Clock::UseManual(TimePoint start) {
    // The start time is stored before the mode, so a thread that sees the new mode also sees its
    // time.
    micros_ = ToMicros(start);
    mode_ = Mode::Manual;
}

void Clock::UseVirtual(TimePoint start) {
    micros_ = ToMicros(start);
    mode_ = Mode::Virtual;
}

Clock::TimePoint Clock::Now() const {
    if (mode_.load() == Mode::System) return std::chrono::system_clock::now();
    return TimePoint{std::chrono::duration_cast<TimePoint::duration>(std::chrono::microseconds{micros_.load()})};
}

std::int64_t Clock::UnixMillis() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Now().time_since_epoch()).count();
}

std::int64_t Clock::MonotonicMillis() const {
    if (mode_.load() == Mode::System)
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    return monotonicMicros_.load() / 1000;
}

void Clock::MoveWall(std::int64_t deltaMicros, bool timePasses) {
    if (mode_.load() == Mode::System) return;
    micros_ += deltaMicros;
    // Backward moves change only the wall time: Advance of 1500 ms adds 1500 to both readings,
    // while -1500 ms leaves the monotonic one alone.
    if (timePasses && deltaMicros > 0) monotonicMicros_ += deltaMicros;
}

void Clock::Set(TimePoint t) { MoveWall(ToMicros(t) - micros_.load(), true); }

void Clock::SetWallClock(TimePoint t) { MoveWall(ToMicros(t) - micros_.load(), false); }

void Clock::Advance(std::chrono::milliseconds d) { MoveWall(d.count() * 1000, true); }

void Clock::AdvanceWithLoop(double seconds) {
    // Fractions of a microsecond are dropped: a 1/60 s frame adds 16666.
    if (mode_.load() == Mode::Virtual && seconds > 0.0) MoveWall(static_cast<std::int64_t>(seconds * 1e6), true);
}
