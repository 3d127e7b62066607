#pragma once

// JSON conversions shared by the stored-form serializer and the recommended-app reader.
// Internal to the configuration module: other code uses AdConfigSerializer and AdConfig.

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "adsdk/config/AdConfig.h"

namespace VelomarkAds::ConfigJson {

using Json = nlohmann::ordered_json;

// One problem of a document: the dotted key path ("banner_ctrl.exe", "recommend_json[2].isFull")
// and what is wrong with it.
struct Problem {
    std::string key;
    std::string message;
};

// An integer field of a section and its key, in declaration order; the stored form, its reader
// and the server form all walk these tables.
template <class S>
struct IntField {
    const char* key;
    int S::*field;
};
using AdCtrlField = IntField<AdConfig::AdCtrl>;
template <class T>
using FormatField = IntField<FormatCtrlBase<T>>;

inline constexpr AdCtrlField kAdCtrlFields[] = {
    {"ad_load_delay", &AdConfig::AdCtrl::adLoadDelay},
    {"ad_max_cache_count", &AdConfig::AdCtrl::adMaxCacheCount},
    {"ad_silent", &AdConfig::AdCtrl::adSilent},
    {"app_for_children_enable", &AdConfig::AdCtrl::adForChildrenEnable},
    {"ad_loop_interval_time", &AdConfig::AdCtrl::adLoopIntervalTime},
    {"ad_request_time_out", &AdConfig::AdCtrl::adRequestTimeOut},
    {"ad_retry_count", &AdConfig::AdCtrl::adRetryCount},
    {"ad_request_min_interval", &AdConfig::AdCtrl::adRequestMinInterval},
    {"banner_switch_time", &AdConfig::AdCtrl::bannerSwitchTime},
    {"banner_auto_refresh_max_waite_time", &AdConfig::AdCtrl::bannerAutoRefreshMaxWaiteTime},
};

// The five fields a format section shares with AdCtrl, with the AdCtrl field it inherits.
template <class T>
struct InheritedField {
    const char* key;
    int FormatCtrlBase<T>::*field;
    int AdConfig::AdCtrl::*global;
};

template <class T>
struct FormatFields {
    using B = FormatCtrlBase<T>;
    static constexpr FormatField<T> kOwn[] = {{"exe", &B::exe}, {"admob", &B::admob}};
    static constexpr InheritedField<T> kInherited[] = {
        {"ad_max_cache_count", &B::adMaxCacheCount, &AdConfig::AdCtrl::adMaxCacheCount},
        {"ad_loop_interval_time", &B::adLoopIntervalTime, &AdConfig::AdCtrl::adLoopIntervalTime},
        {"ad_request_time_out", &B::adRequestTimeOut, &AdConfig::AdCtrl::adRequestTimeOut},
        {"ad_retry_count", &B::adRetryCount, &AdConfig::AdCtrl::adRetryCount},
        {"ad_request_min_interval", &B::adRequestMinInterval, &AdConfig::AdCtrl::adRequestMinInterval},
    };
};

inline constexpr IntField<AdConfig::RecommendCtrl> kRecommendCtrlFields[] = {
    {"exe", &AdConfig::RecommendCtrl::exe},
    {"enable", &AdConfig::RecommendCtrl::enable},
    {"show_random", &AdConfig::RecommendCtrl::showRandom},
};

// The first four are configuration; the last two are run-time copies (stored form only).
inline constexpr IntField<AdConfig::AdCountCtl> kAdCountCtlFields[] = {
    {"exe", &AdConfig::AdCountCtl::exe},
    {"full_ad_count", &AdConfig::AdCountCtl::fullAdCount},
    {"full_ad_interval", &AdConfig::AdCountCtl::fullAdInterval},
    {"recommend_ad_interval", &AdConfig::AdCountCtl::recommendAdInterval},
    {"lastFullShowCount", &AdConfig::AdCountCtl::lastFullShowCount},
    {"lastDay", &AdConfig::AdCountCtl::lastDay},
};
inline constexpr std::size_t kAdCountCtlConfigFields = 4;

inline constexpr IntField<AdConfig::LogCtrl> kLogCtrlFields[] = {
    {"ad_config", &AdConfig::LogCtrl::adConfig},
    {"ad_error", &AdConfig::LogCtrl::adError},
    {"ad_request", &AdConfig::LogCtrl::adRequest},
    {"ad_click", &AdConfig::LogCtrl::adClick},
    {"ad_loaded", &AdConfig::LogCtrl::adLoaded},
    {"ad_impression", &AdConfig::LogCtrl::adImpression},
    {"refer_error", &AdConfig::LogCtrl::referError},
    {"test_mode", &AdConfig::LogCtrl::testMode},
    {"ad_position", &AdConfig::LogCtrl::adPosition},
    {"ad_position_full", &AdConfig::LogCtrl::adPositionFull},
    {"ad_position_video", &AdConfig::LogCtrl::adPositionVideo},
    {"ad_statistics", &AdConfig::LogCtrl::adStatistics},
    {"ad_total_chance", &AdConfig::LogCtrl::adTotalChance},
    {"ad_total_impression", &AdConfig::LogCtrl::adTotalImpression},
    {"ad_init_status", &AdConfig::LogCtrl::adInitStatus},
    {"ad_network_status", &AdConfig::LogCtrl::adNetWorkStatus},
    {"ad_custom_error", &AdConfig::LogCtrl::adCustomErrorStatus},
};

// Reads one recommended app from `j`, adding a problem per bad field. Unknown keys are ignored;
// "textures" is run-time data and not read back.
void ReadBean(const Json& j, const std::string& path, AdConfig::RecommendBean& bean, std::vector<Problem>& problems);
// All fourteen fields in declaration order.
Json WriteBean(const AdConfig::RecommendBean& bean);

// The type name of a JSON value for messages ("a string", "an array").
std::string Describe(const Json& j);

}  // namespace VelomarkAds::ConfigJson
