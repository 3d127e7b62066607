/*
 * Checks a time that runs ahead of or behind Unix time by the local zone's offset, read as
 * milliseconds, seconds or whole days. Each test first fixes the zone and then puts the engine
 * clock on a chosen instant, so the results don't depend on the machine or the moment. Both
 * settings are shared by the whole process and are undone after each test.
 */
#include "adsdk/utils/TimeUtil.h"

#include <chrono>
#include <cstdint>
#include <stdexcept>

#include <date/date.h>
#include <gtest/gtest.h>

#include "engine/core/Clock.h"

namespace {

using VelomarkAds::TimeUtil;
using namespace std::chrono;
using namespace date::literals;

constexpr std::int64_t kHour = 3'600'000;

class TimeUtilTest : public ::testing::Test {
protected:
    void TearDown() override {
        TimeUtil::SetTimeZoneForTests("");
        Clock::Get().UseSystem();
    }
    // The time of day is simply added to the start of the day, so it may be negative: 11 March
    // with -1 ms is 23:59:59.999 on 10 March.
    static Clock::TimePoint Utc(date::year_month_day day, milliseconds timeOfDay) {
        return Clock::TimePoint(date::sys_days(day)) + timeOfDay;
    }
};

TEST_F(TimeUtilTest, RunsAheadOfUnixTimeByTheZoneOffset) {
    // The sign in "Etc" zone names is reversed, so GMT-2 lies two hours ahead of UTC and the
    // difference below is +7,200,000 ms.
    TimeUtil::SetTimeZoneForTests("Etc/GMT-2");  // UTC+2
    Clock::Get().UseManual(Utc(2024_y / 3 / 10, hours(12) + milliseconds(345)));
    EXPECT_EQ(TimeUtil::GetCurrentTimeInMills() - Clock::Get().UnixMillis(), 2 * kHour);
    EXPECT_DOUBLE_EQ(TimeUtil::GetCurrentTime(), static_cast<double>(TimeUtil::GetCurrentTimeInMills()) / 1000.0);
}

TEST_F(TimeUtilTest, OffsetIsTheZoneOffsetAtThatInstant) {
    TimeUtil::SetTimeZoneForTests("America/Los_Angeles");
    struct Case {
        date::year_month_day day;
        std::int64_t offsetHours;
    };
    // January falls in standard time and July in daylight time, so one fixed offset for the zone
    // would fail one of the two cases.
    for (Case c : {Case{2024_y / 1 / 15, -8}, Case{2024_y / 7 / 15, -7}}) {
        Clock::Get().UseManual(Utc(c.day, hours(20)));
        EXPECT_EQ(TimeUtil::GetCurrentTimeInMills() - Clock::Get().UnixMillis(), c.offsetHours * kHour);
    }
}

TEST_F(TimeUtilTest, DayTurnsAtLocalMidnight) {
    TimeUtil::SetTimeZoneForTests("Etc/GMT-2");
    // 21:59:59.999 UTC is 23:59:59.999 local; one millisecond later it is the next local day
    // while the UTC day is still the same.
    Clock::Get().UseManual(Utc(2024_y / 3 / 10, hours(21) + minutes(59) + seconds(59) + milliseconds(999)));
    const std::int32_t before = TimeUtil::GetCurrentTimeInDays();
    const auto utcDay = floor<date::days>(Clock::Get().Now());
    Clock::Get().Advance(milliseconds(1));
    EXPECT_EQ(TimeUtil::GetCurrentTimeInDays(), before + 1);
    EXPECT_EQ(floor<date::days>(Clock::Get().Now()), utcDay);
    // Days are counted from 1 January 1970, which makes 10 March 2024 day 19792.
    EXPECT_EQ(before, (date::sys_days(2024_y / 3 / 10) - date::sys_days(1970_y / 1 / 1)).count());

    // And it does not turn at UTC midnight (02:00 local).
    Clock::Get().Set(Utc(2024_y / 3 / 11, -milliseconds(1)));
    const std::int32_t lateEvening = TimeUtil::GetCurrentTimeInDays();
    // This steps over UTC midnight: local time goes from 01:59:59.999 to 02:00:00.001 on 11 March.
    Clock::Get().Advance(milliseconds(2));
    EXPECT_EQ(TimeUtil::GetCurrentTimeInDays(), lateEvening);
}

TEST_F(TimeUtilTest, MillisecondsAreTruncatedAndSecondsKeepTheFraction) {
    TimeUtil::SetTimeZoneForTests("Etc/UTC");
    // With 999 microseconds on top, rounding would give a last digit of 4 where truncation gives
    // 3.
    Clock::Get().UseManual(Clock::TimePoint(milliseconds(1'700'000'000'123) + microseconds(999)));
    EXPECT_EQ(TimeUtil::GetCurrentTimeInMills(), 1'700'000'000'123);
    // Doubles of this size lie about 2.4e-7 apart, so the value is compared within 1e-6 and not
    // exactly.
    EXPECT_NEAR(TimeUtil::GetCurrentTime(), 1'700'000'000.123999, 1e-6);
}

TEST_F(TimeUtilTest, UnknownZoneIsRefused) {
    EXPECT_THROW(TimeUtil::SetTimeZoneForTests("Nowhere/Atlantis"), std::runtime_error);
}

}  // namespace
