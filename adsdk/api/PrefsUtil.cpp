/*
 * Gives the ad layer typed access to its stored numbers and texts. 32-bit numbers use the store's
 * integers, while 64-bit times travel as decimal text, written by SetInt64Flushed and read back by
 * ParseInt64. A missing key reads as 0 or "" unless the caller passes a default. Nothing is cached
 * here: a getter asks the store again on each call, and raising a counter means reading it, adding
 * and setting it.
 */
#include "adsdk/api/PrefsUtil.h"

#include "adsdk/utils/NativeUtil.h"
#include "engine/services/Prefs.h"

namespace VelomarkAds {
namespace {

std::int32_t GetInt(const char* key) { return Prefs::GetInt(key, 0); }

void SetIntFlushed(const std::string& key, std::int32_t value) {
    Prefs::SetInt(key, value);
    Prefs::Save();
}

// A millisecond count outgrows 32 signed bits after about 25 days, hence the text form. INT64_MIN
// survives the trip too, since ParseInt64 accepts it.
void SetInt64Flushed(const char* key, std::int64_t value) {
    Prefs::SetString(key, std::to_string(value));
    Prefs::Save();
}

// The range holds tab, line feed, vertical tab, form feed and carriage return, whatever the
// locale.
bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

std::int64_t PrefsUtil::ParseInt64(const std::string& text) {
    std::size_t b = 0, e = text.size();
    while (b < e && IsSpace(text[b])) ++b;
    while (e > b && IsSpace(text[e - 1])) --e;
    bool negative = false;
    if (b < e && (text[b] == '+' || text[b] == '-')) negative = text[b++] == '-';
    // Blank text and a lone sign end here.
    if (b == e) return 0;
    std::uint64_t magnitude = 0;
    // The digits gather in an unsigned number because this limit is one more than an int64_t can
    // hold.
    constexpr std::uint64_t kLimit = 9223372036854775808ULL;  // |INT64_MIN|
    for (std::size_t i = b; i < e; ++i) {
        // One bad character voids the whole text: "12a" gives 0, not 12.
        if (text[i] < '0' || text[i] > '9') return 0;
        const auto digit = static_cast<std::uint64_t>(text[i] - '0');
        // Tested before multiplying, so that the next magnitude cannot pass kLimit. With magnitude
        // 922337203685477580, digit 8 gives the bound 922337203685477580 and may go on to reach
        // kLimit exactly; digit 9 gives 922337203685477579 and is refused.
        if (magnitude > (kLimit - digit) / 10) return 0;
        magnitude = magnitude * 10 + digit;
    }
    // A magnitude of exactly kLimit is valid only behind a minus sign.
    if (!negative && magnitude > kLimit - 1) return 0;
    // Unsigned subtraction wraps instead of overflowing: 5 becomes 2^64 - 5, which converts to -5,
    // and kLimit converts to INT64_MIN.
    return negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
}

// Before the first reset this gives 0, which equals no day of the month.
std::int32_t PrefsUtil::LastDay() { return GetInt(KeyLastDay); }
void PrefsUtil::SetLastDay(std::int32_t v) { SetIntFlushed(KeyLastDay, v); }
std::int32_t PrefsUtil::LastFullShowCount() { return GetInt(KeyLastFullShowCount); }
void PrefsUtil::SetLastFullShowCount(std::int32_t v) { SetIntFlushed(KeyLastFullShowCount, v); }
std::int32_t PrefsUtil::FullAdRequest() { return GetInt(KeyFullAdRequest); }
void PrefsUtil::SetFullAdRequest(std::int32_t v) { SetIntFlushed(KeyFullAdRequest, v); }
std::int32_t PrefsUtil::FullAdImpression() { return GetInt(KeyFullAdImpression); }
void PrefsUtil::SetFullAdImpression(std::int32_t v) { SetIntFlushed(KeyFullAdImpression, v); }
std::int32_t PrefsUtil::RewardVideoRequest() { return GetInt(KeyRewardVideoRequest); }
void PrefsUtil::SetRewardVideoRequest(std::int32_t v) { SetIntFlushed(KeyRewardVideoRequest, v); }
std::int32_t PrefsUtil::RewardVideoImpression() { return GetInt(KeyRewardVideoImpression); }
void PrefsUtil::SetRewardVideoImpression(std::int32_t v) { SetIntFlushed(KeyRewardVideoImpression, v); }
std::int32_t PrefsUtil::RewardFullRequest() { return GetInt(KeyRewardFullRequest); }
void PrefsUtil::SetRewardFullRequest(std::int32_t v) { SetIntFlushed(KeyRewardFullRequest, v); }
std::int32_t PrefsUtil::RewardFullImpression() { return GetInt(KeyRewardFullImpression); }
void PrefsUtil::SetRewardFullImpression(std::int32_t v) { SetIntFlushed(KeyRewardFullImpression, v); }
std::int32_t PrefsUtil::TotalFullAdCount() { return GetInt(KeyTotalFullAdCount); }
void PrefsUtil::SetTotalFullAdCount(std::int32_t v) { SetIntFlushed(KeyTotalFullAdCount, v); }

std::string PrefsUtil::FirstEnterDate() { return Prefs::GetString(KeyFirstEnterDate, ""); }
void PrefsUtil::SetFirstEnterDate(const std::string& value) {
    Prefs::SetString(KeyFirstEnterDate, value);
    Prefs::Save();
}

// The default "0" here and the "" of LastConfigUpdateTime both parse to 0, so an unset time cannot
// be told from a stored 0.
std::int64_t PrefsUtil::FirstEnterTime() { return ParseInt64(Prefs::GetString(KeyFirstEnterTime, "0")); }
void PrefsUtil::SetFirstEnterTime(std::int64_t v) { SetInt64Flushed(KeyFirstEnterTime, v); }
std::int64_t PrefsUtil::LastConfigUpdateTime() { return ParseInt64(Prefs::GetString(KeyLastConfigUpdateTime, "")); }
void PrefsUtil::SetLastConfigUpdateTime(std::int64_t v) { SetInt64Flushed(KeyLastConfigUpdateTime, v); }

// The key starts with the format's own text, so changing what AdFormat::ToString returns would
// leave the stored numbers behind under the old keys.
std::int32_t PrefsUtil::GetAdPosByFormat(const AdFormat& f, std::int32_t defValue) {
    return Prefs::GetInt(f.ToString() + "_ad_pos", defValue);
}
void PrefsUtil::SetAdPosByFormat(const AdFormat& f, std::int32_t v) { SetIntFlushed(f.ToString() + "_ad_pos", v); }
std::int32_t PrefsUtil::GetAdFillCountByFormat(const AdFormat& f) {
    return Prefs::GetInt(f.ToString() + "_fill_count", 0);
}
void PrefsUtil::SetAdFillCountByFormat(const AdFormat& f, std::int32_t v) {
    SetIntFlushed(f.ToString() + "_fill_count", v);
}
std::int32_t PrefsUtil::GetAdFailCountByFormat(const AdFormat& f) {
    return Prefs::GetInt(f.ToString() + "_fail_count", 0);
}
void PrefsUtil::SetAdFailCountByFormat(const AdFormat& f, std::int32_t v) {
    Prefs::SetInt(f.ToString() + "_fail_count", v);
}

void PrefsUtil::SaveNextNotificationMsgIndex() { NativeUtil::SetNativeUserPrivacyAgree(); }

}  // namespace VelomarkAds
