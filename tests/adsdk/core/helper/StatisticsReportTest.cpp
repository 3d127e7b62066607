// The daily reset and the statistics report: today's stamp is the Los Angeles date, N is the
// difference of two eight-digit stamps, the daily count resets on a new day of the month only,
// and nothing is sent (or reset) while every counter is 0.
#include <chrono>
#include <string>

#include "tests/support/ads/HelperFixture.h"

namespace HelperTesting {
namespace {

using namespace std::chrono;

Clock::TimePoint Utc(int y, unsigned m, unsigned d, int hour) {
    return Clock::TimePoint{sys_days{year{y} / month{m} / day{d}}.time_since_epoch() + hours{hour}};
}

class StatisticsReportTest : public HelperFixture {
protected:
    void SetUp() override {
        HelperFixture::SetUp();
        AdConfig c;
        c.mLogCtrl->adStatistics = 1;
        Start(c);
        sink.events.clear();
    }
    // The stored state of an installation and a call of UpdateAdCountCtrl at `now` (UTC; the
    // device's own zone is UTC too).
    void Call(Clock::TimePoint now, const std::string& firstEnter, int lastDay, int fullRequests) {
        PrefsUtil::SetFirstEnterDate(firstEnter);
        PrefsUtil::SetLastDay(lastDay);
        PrefsUtil::SetLastFullShowCount(3);
        helper->mAdStatisticsBean->Reset();
        helper->mAdStatisticsBean->mFullAdRequest = fullRequests;
        helper->mAdStatisticsBean->mRewardVideoAdImpression = fullRequests > 0 ? 1 : 0;
        PrefsUtil::SetFullAdRequest(fullRequests);  // as the counter's own save would have stored it
        Clock::Get().Set(now);
        sink.events.clear();
        helper->UpdateAdCountCtrl();
    }
    // The name of the report's first entry ("全屏机会_N"), or "" when nothing was sent.
    std::string Report() const {
        if (sink.Count("ADSDK_广告统计数") != 1) return "";
        return std::any_cast<std::string>(sink.events.back().table.at(0).first);
    }
};

TEST_F(StatisticsReportTest, TheReportDayIsTheLosAngelesDateAndNIsADifferenceOfDigits) {
    struct Case {
        const char* name;
        Clock::TimePoint now;
        const char* firstEnter;
        std::string report;  // "" : nothing sent
    };
    const Case cases[] = {
        // 03:00 UTC on the 11th is still the 10th in Los Angeles: the first-run day, no report.
        {"UTC past midnight, Los Angeles not", Utc(2024, 6, 11, 3), "20240610", ""},
        {"Los Angeles past midnight too", Utc(2024, 6, 11, 8), "20240610", "全屏机会_1"},
        {"31 January to 1 February", Utc(2024, 2, 1, 20), "20240131", "全屏机会_70"},
        {"a year on", Utc(2025, 6, 10, 20), "20240610", "全屏机会_10000"},
        {"an unreadable first-run stamp counts as 0", Utc(2024, 6, 11, 20), "June", "全屏机会_20240611"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Call(c.now, c.firstEnter, 11, 4);
        EXPECT_EQ(Report(), c.report);
        // A report resets the six counters; without one they wait for the next.
        EXPECT_EQ(PrefsUtil::FullAdRequest(), c.report.empty() ? 4 : 0);
        EXPECT_EQ(helper->mAdStatisticsBean->Sum(), c.report.empty() ? 5 : 0);
        EXPECT_EQ(PrefsUtil::FirstEnterDate(), c.firstEnter);  // never replaced
    }
}

TEST_F(StatisticsReportTest, TheDailyCountRestartsOnANewDayOfTheMonthOnly) {
    struct Case {
        const char* name;
        Clock::TimePoint now;
        int lastDay;
        bool reset;
    };
    const Case cases[] = {
        {"same day", Utc(2024, 6, 10, 23), 10, false},
        {"next day", Utc(2024, 6, 11, 0), 10, true},
        {"the same day of the next month", Utc(2024, 7, 10, 12), 10, false},
        {"31st to the 1st", Utc(2024, 8, 1, 0), 31, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Call(c.now, "20240610", c.lastDay, 0);
        EXPECT_EQ(PrefsUtil::LastFullShowCount(), c.reset ? 0 : 3);
        EXPECT_EQ(helper->mAdConfig.mAdCountCtl->lastFullShowCount, c.reset ? 0 : 3);
        EXPECT_EQ(
            PrefsUtil::LastDay(),
            c.reset ? static_cast<int>(static_cast<unsigned>(year_month_day{floor<days>(c.now)}.day())) : c.lastDay);
    }
}

TEST_F(StatisticsReportTest, AllCountersAtZeroSendNothingAndResetNothing) {
    Call(Utc(2024, 9, 1, 20), "20240610", 1, 0);
    EXPECT_EQ(Report(), "");
    EXPECT_EQ(PrefsUtil::FirstEnterDate(), "20240610");
    // What is counted afterwards is still reported with the day's N.
    helper->mAdStatisticsBean->mFullAdImpression = 2;
    helper->UpdateAdCountCtrl();
    ASSERT_EQ(sink.Count("ADSDK_广告统计数"), 1);
    EXPECT_EQ(std::any_cast<std::string>(sink.events.back().table.at(1).first), "全屏展示_291");
    EXPECT_EQ(std::any_cast<std::int32_t>(sink.events.back().table.at(1).second), 2);
}

}  // namespace
}  // namespace HelperTesting
