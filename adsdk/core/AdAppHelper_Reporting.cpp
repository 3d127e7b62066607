// Counters and stored keys (daily reset, statistics report) and the analytics path: the
// filtered LogEvent family, the debug log and the one-shot first-load reports.

#include <chrono>
#include <exception>
#include <mutex>

#include <date/date.h>
#include <date/tz.h>

#include "adsdk/api/AdSdkConst.h"
#include "adsdk/api/LogUtil.h"
#include "adsdk/api/PrefsUtil.h"
#include "adsdk/cloud/FireAnalytic.h"
#include "adsdk/core/AdAppHelper.h"
#include "adsdk/utils/TimeUtil.h"
#include "engine/core/Clock.h"
#include "engine/core/GameObject.h"

namespace VelomarkAds {

namespace {

// Fixed width with leading zeros, 5 March 2024 giving "20240305", so that UpdateAdCountCtrl can
// read a stamp back as a number that grows with the date.
std::string Stamp(const date::year_month_day& ymd) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d%02u%02u", static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                  static_cast<unsigned>(ymd.day()));
    return text;
}

// Today's stamp on the Los Angeles calendar; the UTC date when the zone is unknown.
std::string TodayStamp() {
    const auto nowUtc = std::chrono::time_point_cast<std::chrono::milliseconds>(Clock::Get().Now());
    const date::sys_time<std::chrono::milliseconds> sys{nowUtc.time_since_epoch()};
    try {
        // Throws when the zone database lacks the name, which leads to the UTC branch. Otherwise
        // 06:30 UTC on 5 March 2024 is 22:30 on the 4th in Los Angeles, and the stamp is
        // "20240304".
        const auto local = date::locate_zone("America/Los_Angeles")->to_local(sys);
        return Stamp(date::year_month_day{date::floor<date::days>(local)});
    } catch (const std::exception&) {
        return Stamp(date::year_month_day{date::floor<date::days>(sys)});
    }
}

// Day of the month (1 to 31) of the device's local date.
int LocalDayOfMonth() {
    const std::int64_t localMillis = TimeUtil::GetCurrentTimeInMills();
    // The milliseconds are taken as already shifted to local time, so no zone is applied here;
    // 86400000 falls on 2 January 1970 and gives 2.
    const date::sys_days day{date::floor<date::days>(std::chrono::milliseconds{localMillis})};
    return static_cast<int>(static_cast<unsigned>(date::year_month_day{day}.day()));
}

// The categories that the LogCtrl switches gate, with their switch.
struct Gate {
    const char* category;
    // A pointer to member, not a value: FilterLog reads the switch from the configuration in force
    // at the time of the call, so a reload needs no new table.
    int AdConfig::LogCtrl::*sw;
};
// Categories missing from this table, such as CategoryADOpenAD, are not filtered. A new switch
// takes effect only once it has a row here.
constexpr Gate kGates[] = {
    {AdSdkConst::CategoryADPosition, &AdConfig::LogCtrl::adPosition},
    {AdSdkConst::CategoryADError, &AdConfig::LogCtrl::adError},
    {AdSdkConst::CategoryADFull, &AdConfig::LogCtrl::adPositionFull},
    {AdSdkConst::CategoryADVideo, &AdConfig::LogCtrl::adPositionVideo},
    {AdSdkConst::CategoryADStatistics, &AdConfig::LogCtrl::adStatistics},
    {AdSdkConst::CategoryReferError, &AdConfig::LogCtrl::referError},
    {AdSdkConst::CategoryADTotalChance, &AdConfig::LogCtrl::adTotalChance},
    {AdSdkConst::CategoryADTotalImpression, &AdConfig::LogCtrl::adTotalImpression},
    {AdSdkConst::CategoryADRequest, &AdConfig::LogCtrl::adRequest},
    {AdSdkConst::CategoryADLoaded, &AdConfig::LogCtrl::adLoaded},
    {AdSdkConst::CategoryADClick, &AdConfig::LogCtrl::adClick},
    {AdSdkConst::CategoryADImpression, &AdConfig::LogCtrl::adImpression},
    {AdSdkConst::CategoryADConfig, &AdConfig::LogCtrl::adConfig},
    {AdSdkConst::CategoryADInitStatus, &AdConfig::LogCtrl::adInitStatus},
    {AdSdkConst::CategoryADNetWorkStatus, &AdConfig::LogCtrl::adNetWorkStatus},
    {AdSdkConst::CategoryADCustomError, &AdConfig::LogCtrl::adCustomErrorStatus},
};

}  // namespace

// ---- counters ------------------------------------------------------------------------------

void AdAppHelper::FirstRunTime() {
    // mEnterTime is monotonic and starts anew with Init, for LoadDelayPassed; mFirstEnterTime is
    // clock time that is stored once and kept across launches, for IsAdSilent. The two must not be
    // compared with each other.
    mEnterTime = TimeUtil::GetMonotonicTimeInMills();
    mFirstEnterTime = PrefsUtil::FirstEnterTime();
    if (mFirstEnterTime <= 0) {
        mFirstEnterTime = TimeUtil::GetCurrentTimeInMills();
        PrefsUtil::SetFirstEnterTime(mFirstEnterTime);
    }
}

void AdAppHelper::LoadAdStatistics() {
    if (!mAdStatisticsBean) mAdStatisticsBean = std::make_unique<AdStatisticsBean>();
    mAdStatisticsBean->mFullAdRequest = PrefsUtil::FullAdRequest();
    mAdStatisticsBean->mFullAdImpression = PrefsUtil::FullAdImpression();
    mAdStatisticsBean->mRewardVideoAdRequest = PrefsUtil::RewardVideoRequest();
    mAdStatisticsBean->mRewardVideoAdImpression = PrefsUtil::RewardVideoImpression();
    mAdStatisticsBean->mRewardFullAdRequest = PrefsUtil::RewardFullRequest();
    mAdStatisticsBean->mRewardFullAdImpression = PrefsUtil::RewardFullImpression();
}

void AdAppHelper::SaveAdStatistics() {
    // The show steps call this after raising a request counter, so the stored counts keep up with
    // the ones in memory.
    if (!mAdStatisticsBean) return;
    PrefsUtil::SetFullAdRequest(mAdStatisticsBean->mFullAdRequest);
    PrefsUtil::SetFullAdImpression(mAdStatisticsBean->mFullAdImpression);
    PrefsUtil::SetRewardVideoRequest(mAdStatisticsBean->mRewardVideoAdRequest);
    PrefsUtil::SetRewardVideoImpression(mAdStatisticsBean->mRewardVideoAdImpression);
    PrefsUtil::SetRewardFullRequest(mAdStatisticsBean->mRewardFullAdRequest);
    PrefsUtil::SetRewardFullImpression(mAdStatisticsBean->mRewardFullAdImpression);
}

void AdAppHelper::UpdateAdCountCtrl() {
    // ReadConfig replaces mAdConfig as a whole, so the day and the show count are put back from
    // the stored keys each time, in a new block if the configuration has none.
    if (!mAdConfig.mAdCountCtl) mAdConfig.mAdCountCtl.emplace();
    AdConfig::AdCountCtl& ctl = *mAdConfig.mAdCountCtl;
    ctl.lastDay = PrefsUtil::LastDay();
    ctl.lastFullShowCount = PrefsUtil::LastFullShowCount();

    const std::string today = TodayStamp();
    mFirstEnterDate = PrefsUtil::FirstEnterDate();
    if (mFirstEnterDate.empty()) {
        PrefsUtil::SetFirstEnterDate(today);
        mFirstEnterDate = today;
    }

    const int dayOfMonth = LocalDayOfMonth();
    // The daily cap turns over with the device's own date, unlike the report below, which goes by
    // the Los Angeles stamps. Stored key and live value are reset together, because
    // AllowShowFullAd reads only the live one.
    if (ctl.lastDay != dayOfMonth) {
        PrefsUtil::SetLastDay(dayOfMonth);
        ctl.lastDay = dayOfMonth;
        PrefsUtil::SetLastFullShowCount(0);
        ctl.lastFullShowCount = 0;
    }

    if (!mAdStatisticsBean || mAdStatisticsBean->Sum() <= 0) return;
    // The difference of two yyyyMMdd numbers, not a count of days (kept: the reports rely on it).
    const std::int64_t n = PrefsUtil::ParseInt64(today) - PrefsUtil::ParseInt64(mFirstEnterDate);
    // On the first day n is 0 and the counts stay for a later report. A first date of 20240130
    // seen on 20240201 gives 71, and the event names end in "_71".
    if (n < 1) return;

    const std::string suffix = std::to_string(n);
    const AdStatisticsBean& bean = *mAdStatisticsBean;
    // The rewarded video and the rewarded interstitial share the rewarded names; their counts
    // are summed so that neither pair is lost.
    AnalyticTable table;
    table.emplace_back(std::string(AdSdkConst::ActionFullRequest) + "_" + suffix, bean.mFullAdRequest);
    table.emplace_back(std::string(AdSdkConst::ActionFullImpression) + "_" + suffix, bean.mFullAdImpression);
    table.emplace_back(std::string(AdSdkConst::ActionRewardedVideoRequest) + "_" + suffix,
                       static_cast<std::int32_t>(bean.mRewardVideoAdRequest + bean.mRewardFullAdRequest));
    table.emplace_back(std::string(AdSdkConst::ActionRewardedVideoImpression) + "_" + suffix,
                       static_cast<std::int32_t>(bean.mRewardVideoAdImpression + bean.mRewardFullAdImpression));
    LogEvent(AdSdkConst::CategoryADStatistics, table);

    // The reset follows even when the adStatistics switch held the event back, so the same counts
    // do not go out again under the next suffix.
    mAdStatisticsBean->Reset();
    SaveAdStatistics();
}

// ---- analytics -------------------------------------------------------------------------------

bool AdAppHelper::FilterLog(const std::string& category) const {
    // True means drop. Without a LogCtrl block everything passes; with one, a listed category is
    // dropped only while its switch is exactly 0.
    if (!mAdConfig.mLogCtrl) return false;
    for (const Gate& gate : kGates) {
        if (category == gate.category) return (*mAdConfig.mLogCtrl).*gate.sw == 0;
    }
    return false;
}

AbstractAnalytic& AdAppHelper::GetAnalyticSink() {
    // A sink set beforehand is kept; FireAnalytic is only the default picked at first use.
    if (mSAnalytic == nullptr) mSAnalytic = &FireAnalytic::Instance();
    return *mSAnalytic;
}

void AdAppHelper::LogEvent(const std::string& category, const std::string& action, const std::string& label) {
    // Comes before the filter, so an event that analytics never gets is still handed to DebugLog.
    DebugLog("category = [" + category + "], action = [" + action + "], label = [" + label + "]");
    if (FilterLog(category)) return;
    GetAnalyticSink().LogEvent(category, action, label);
}

void AdAppHelper::LogEvent(const std::string& category, const std::string& action) {
    DebugLog("category = [" + category + "], action = [" + action + "]");
    if (FilterLog(category)) return;
    GetAnalyticSink().LogEvent(category, action);
}

void AdAppHelper::LogEvent(const std::string& category, const std::string& action, std::int64_t value) {
    DebugLog("category = [" + category + "], action = [" + action + "], value = [" + std::to_string(value) + "]");
    if (FilterLog(category)) return;
    GetAnalyticSink().LogEvent(category, action, value);
}

void AdAppHelper::LogEvent(const std::string& category, const AnalyticTable& table) {
    // Unlike the other overloads, this one writes no debug line of its own.
    if (FilterLog(category)) return;
    GetAnalyticSink().LogEvent(category, table);
}

void AdAppHelper::DebugLog(const std::string& log) { LogUtil::DebugLog(log, gameObject()->name()); }

void AdAppHelper::SetFirstLoadAdStates(const std::string& id) {
    if (id.empty()) return;
    std::lock_guard lock(*mFirstLoadMutex);
    // try_emplace keeps an existing entry: registering a unit again after its report does not
    // reopen it.
    mUploadFirstLoadMaps.try_emplace(id, false);
}

void AdAppHelper::UploadFirstLoadAdStates(const std::string& id, bool loaded) {
    {
        std::lock_guard lock(*mFirstLoadMutex);
        auto it = mUploadFirstLoadMaps.find(id);
        if (it == mUploadFirstLoadMaps.end() || it->second) return;
        it->second = true;  // claimed under the lock: one report per unit, whatever the thread
    }
    // Logged after the lock is released, so the sink does not run under the mutex. Only the first
    // result counts: a failure followed by a success for one unit reports 第一次失败 alone.
    LogEvent(AdSdkConst::CategoryADPosition, loaded ? "第一次成功" : "第一次失败", id);
}

}  // namespace VelomarkAds
