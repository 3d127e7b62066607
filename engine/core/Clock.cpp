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

void Clock::Set(TimePoint t) {
    if (mode_.load() != Mode::System) micros_ = ToMicros(t);
}

void Clock::Advance(std::chrono::milliseconds d) {
    if (mode_.load() != Mode::System) micros_ += d.count() * 1000;
}

void Clock::AdvanceWithLoop(double seconds) {
    if (mode_.load() == Mode::Virtual && seconds > 0.0) micros_ += static_cast<std::int64_t>(seconds * 1e6);
}
