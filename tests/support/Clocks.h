#pragma once

#include <chrono>

#include "engine/core/Clock.h"

// Test clocks. Tests never sleep to let time pass: they move the manual clock, or let the
// virtual clock advance with the frame loop.
namespace TestClocks {

// A fixed instant for tests that do not care which: 2024-03-01 12:00:00 UTC.
inline Clock::TimePoint Epoch() { return Clock::TimePoint{std::chrono::seconds{1709294400}}; }

// The process clock stands still at `start` while the scope lives (Clock::Get().Advance moves
// it); afterwards it is the system clock again.
class ManualClockScope {
public:
    explicit ManualClockScope(Clock::TimePoint start = Epoch()) { Clock::Get().UseManual(start); }
    ~ManualClockScope() { Clock::Get().UseSystem(); }
    ManualClockScope(const ManualClockScope&) = delete;
    ManualClockScope& operator=(const ManualClockScope&) = delete;

    void Advance(std::chrono::milliseconds d) { Clock::Get().Advance(d); }
};

// The same with the virtual clock, which the frame loop advances by each frame's real seconds.
class VirtualClockScope {
public:
    explicit VirtualClockScope(Clock::TimePoint start = Epoch()) { Clock::Get().UseVirtual(start); }
    ~VirtualClockScope() { Clock::Get().UseSystem(); }
    VirtualClockScope(const VirtualClockScope&) = delete;
    VirtualClockScope& operator=(const VirtualClockScope&) = delete;
};

}  // namespace TestClocks
