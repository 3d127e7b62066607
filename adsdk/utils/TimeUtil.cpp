#include "adsdk/utils/TimeUtil.h"

#include <atomic>
#include <chrono>
#include <exception>

#include <date/tz.h>

#include "engine/core/Clock.h"

namespace VelomarkAds {

namespace {

using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;  // 100 ns
constexpr std::int64_t kTicksPerMillisecond = 10'000;
constexpr std::int64_t kTicksPerDay = 864'000'000'000;

std::atomic<const date::time_zone*> testZone{nullptr};

const date::time_zone* SystemZone() {
    // Looked up once: the zone database is read from the OS and the device zone does not change
    // under a running game. A machine without a determinable zone runs on UTC.
    static const date::time_zone* const zone = []() -> const date::time_zone* {
        try {
            return date::current_zone();
        } catch (const std::exception&) {
            try {
                return date::locate_zone("Etc/UTC");
            } catch (const std::exception&) {
                return nullptr;
            }
        }
    }();
    return zone;
}

// Local wall-clock time since 1970-01-01 00:00 local, in 100 ns ticks.
std::int64_t LocalTicks() {
    const auto now = std::chrono::time_point_cast<Ticks>(Clock::Get().Now());
    const date::time_zone* zone = testZone.load();
    if (zone == nullptr) zone = SystemZone();
    if (zone == nullptr) return now.time_since_epoch().count();
    const date::sys_time<Ticks> sys{now.time_since_epoch()};
    return zone->to_local(sys).time_since_epoch().count();
}

}  // namespace

std::int64_t TimeUtil::GetCurrentTimeInMills() { return LocalTicks() / kTicksPerMillisecond; }

double TimeUtil::GetCurrentTime() { return static_cast<double>(LocalTicks()) / 1e7; }

std::int64_t TimeUtil::GetMonotonicTimeInMills() { return Clock::Get().MonotonicMillis(); }

std::int32_t TimeUtil::GetCurrentTimeInDays() { return static_cast<std::int32_t>(LocalTicks() / kTicksPerDay); }

void TimeUtil::SetTimeZoneForTests(const std::string& name) {
    if (name.empty()) {
        testZone.store(nullptr);
        return;
    }
    try {
        testZone.store(date::locate_zone(name));
    } catch (const std::exception& e) {
        throw std::runtime_error("TimeUtil: unknown time zone \"" + name + "\": " + e.what());
    }
}

}  // namespace VelomarkAds
