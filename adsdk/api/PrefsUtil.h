#pragma once

#include <cstdint>
#include <string>

#include "adsdk/api/AdFormat.h"

namespace VelomarkAds {

// The one place that names the ad layer's stored keys. Each setter writes the key and flushes
// the preference store, except SetAdFailCountByFormat. Numbers stored as text read as 0 when
// the text does not parse. Main thread only (the preference store is).
class PrefsUtil {
public:
    static constexpr const char* KeyLastDay = "last_day";
    static constexpr const char* KeyLastFullShowCount = "last_full_show_count";
    static constexpr const char* KeyFirstEnterDate = "first_enter_date";
    static constexpr const char* KeyFirstEnterTime = "first_enter_time";
    static constexpr const char* KeyFullAdRequest = "full_ad_request";
    static constexpr const char* KeyFullAdImpression = "full_ad_impression";
    static constexpr const char* KeyRewardVideoRequest = "reward_video_request";
    static constexpr const char* KeyRewardVideoImpression = "reward_video_impression";
    static constexpr const char* KeyRewardFullRequest = "reward_full_request";
    static constexpr const char* KeyRewardFullImpression = "reward_full_impression";
    static constexpr const char* KeyTotalFullAdCount = "total_full_ad_count";
    static constexpr const char* KeyLastConfigUpdateTime = "last_config_update_time";

    // Day of the month (1 to 31, local) at the last daily reset.
    static std::int32_t LastDay();
    static void SetLastDay(std::int32_t value);
    // Interstitials shown since the last daily reset.
    static std::int32_t LastFullShowCount();
    static void SetLastFullShowCount(std::int32_t value);
    // Report counters not yet sent.
    static std::int32_t FullAdRequest();
    static void SetFullAdRequest(std::int32_t value);
    static std::int32_t FullAdImpression();
    static void SetFullAdImpression(std::int32_t value);
    static std::int32_t RewardVideoRequest();
    static void SetRewardVideoRequest(std::int32_t value);
    static std::int32_t RewardVideoImpression();
    static void SetRewardVideoImpression(std::int32_t value);
    static std::int32_t RewardFullRequest();
    static void SetRewardFullRequest(std::int32_t value);
    static std::int32_t RewardFullImpression();
    static void SetRewardFullImpression(std::int32_t value);
    // Interstitial impressions over the life of the installation.
    static std::int32_t TotalFullAdCount();
    static void SetTotalFullAdCount(std::int32_t value);

    // Eight-digit date stamp (yyyyMMdd) of the first run; "" until set.
    static std::string FirstEnterDate();
    static void SetFirstEnterDate(const std::string& value);
    // Milliseconds on the ad layer's clock (TimeUtil), stored as decimal text.
    static std::int64_t FirstEnterTime();
    static void SetFirstEnterTime(std::int64_t value);
    static std::int64_t LastConfigUpdateTime();
    static void SetLastConfigUpdateTime(std::int64_t value);

    // Consent always reads as given; setting it stores nothing.
    static bool AgreeTermsAndPrivacy() { return true; }
    static void SetAgreeTermsAndPrivacy(bool) {}

    // Per-format numbers under format text + "_ad_pos", "_fill_count", "_fail_count".
    static std::int32_t GetAdPosByFormat(const AdFormat& adFormat, std::int32_t defValue);
    static void SetAdPosByFormat(const AdFormat& adFormat, std::int32_t value);
    static std::int32_t GetAdFillCountByFormat(const AdFormat& adFormat);
    static void SetAdFillCountByFormat(const AdFormat& adFormat, std::int32_t value);
    static std::int32_t GetAdFailCountByFormat(const AdFormat& adFormat);
    static void SetAdFailCountByFormat(const AdFormat& adFormat, std::int32_t value);  // no flush

    // Records the user's consent on the Android side.
    static void SaveNextNotificationMsgIndex();

    // Decimal 64-bit text with optional sign and surrounding spaces; anything else gives 0.
    static std::int64_t ParseInt64(const std::string& text);
};

}  // namespace VelomarkAds
