#pragma once

#include <cstdint>
#include <string>

namespace VelomarkAds {

// The ad layer's clock: the device's local wall-clock date and time (UTC from Clock::Get() plus
// the local zone's offset at that instant) measured from 1970-01-01 00:00:00 as a local date.
// It therefore runs ahead of Unix time by the zone offset, and its days turn at local midnight.
// Any thread.
class TimeUtil {
public:
    // Whole milliseconds (truncated).
    static std::int64_t GetCurrentTimeInMills();
    // Seconds with fraction (100 ns resolution).
    static double GetCurrentTime();
    // Whole days.
    static std::int32_t GetCurrentTimeInDays();

    // Milliseconds of elapsed time (the device's uptime clock): never goes back and ignores the
    // date and time set on the device; its zero is arbitrary. Waits, time-outs and pauses within
    // one process are measured on it; times that are stored or shown stay on the wall clock.
    static std::int64_t GetMonotonicTimeInMills();

    // Uses the IANA zone `name` ("Etc/GMT-2" is UTC+2) instead of the system's; "" goes back to
    // the system zone. Throws std::runtime_error for a zone the database does not know.
    static void SetTimeZoneForTests(const std::string& name);
};

}  // namespace VelomarkAds
