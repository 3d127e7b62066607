/*
 * Turns a server answer into an AdConfig in two stages. AdConfigSimple::FromJson first reduces the
 * JSON object to optional strings, one for each known key. WorkerTaskParse::ParseJson then splits
 * the section strings with ConvertToDictionary and copies their values into the typed sections,
 * numbers going through ParseInt. The global section has to be read before the format sections,
 * because they take their defaults from it.
 */
#include "adsdk/config/WorkerTaskParse.h"

#include <charconv>
#include <limits>

#include "adsdk/config/AdConfigJson.h"
#include "adsdk/config/AdConfigSimple.h"
#include "adsdk/utils/Utf8.h"

namespace VelomarkAds {
namespace {

using ConfigJson::Json;
using Dict = std::map<std::string, std::string>;

// The range from tab to carriage return covers codes 9 to 13, and the test does not depend on the
// locale.
bool IsAsciiSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Sets `field` from `key` of `dict` when present (see WorkerTaskParse::ParseInt).
void ReadInt(const Dict& dict, const char* key, int& field) {
    auto it = dict.find(key);
    // An absent key keeps the field's value, but a key that is present with unreadable text
    // overwrites it with 0.
    if (it != dict.end()) field = WorkerTaskParse::ParseInt(it->second);
}

// `count` limits the reading to the first entries of the table, and the test against N keeps a
// larger count from running past its end.
template <class S, std::size_t N>
void ReadFields(const Dict& dict, S& s, const ConfigJson::IntField<S> (&fields)[N], std::size_t count = N) {
    for (std::size_t i = 0; i < count && i < N; ++i) ReadInt(dict, fields[i].key, s.*fields[i].field);
}

template <class T>
void ReadFormat(const std::optional<std::string>& text, const AdConfig::AdCtrl& global, std::optional<T>& out) {
    using F = ConfigJson::FormatFields<T>;
    const Dict d = WorkerTaskParse::ConvertToDictionary(text.value_or(""));
    if (!out) out.emplace();
    // ReadFields deduces S from both the object and the field table, and the two must agree, so
    // the section is passed as its base type.
    FormatCtrlBase<T>& s = *out;
    ReadFields(d, s, F::kOwn);
    // A format section inherits every global value that it does not set itself.
    for (const auto& f : F::kInherited) {
        // The global value goes in first and the section's own key may then replace it. With a
        // global 30, a section without the key gets 30, "5" gives 5, and "abc" gives 0 because the
        // key is present.
        s.*f.field = global.*f.global;
        ReadInt(d, f.key, s.*f.field);
    }
}

void ReadIds(const std::optional<std::string>& text, std::optional<AdConfig::BaseAdIds>& out) {
    const Dict d = WorkerTaskParse::ConvertToDictionary(text.value_or(""));
    // Created even when the section is absent, so the caller gets a BaseAdIds with default values
    // rather than none.
    if (!out) out.emplace();
    ReadInt(d, "count", out->count);
    auto it = d.find("pos1");
    if (it != d.end() && !it->second.empty()) {
        out->pos1 = it->second;
        out->ParsePosIds();
    }
}

}  // namespace

std::optional<AdConfigSimple> AdConfigSimple::FromJson(std::string_view json) {
    Json doc;
    try {
        // The last two arguments make the parser throw on bad text and refuse comments.
        doc = Json::parse(json.begin(), json.end(), nullptr, true, false);
    } catch (const nlohmann::json::exception& e) {  // parse_error, or out_of_range for a number too big for a double
        // An empty or all-blank answer reads as nothing, as the serializer treats it.
        bool blank = true;
        for (char c : json) blank = blank && IsAsciiSpace(c);
        if (blank) return std::nullopt;
        throw AdConfigError(std::string("server answer is not valid JSON: ") + e.what());
    }
    if (doc.is_null()) return std::nullopt;
    if (!doc.is_object())
        throw AdConfigError("server answer: expected a JSON object, found " + ConfigJson::Describe(doc));

    struct Member {
        const char* key;
        std::optional<std::string> AdConfigSimple::*field;
    };
    static const Member kMembers[] = {
        {"ad_ctrl", &AdConfigSimple::mAdCtrl},
        {"banner_ctrl", &AdConfigSimple::mBannerCtrl},
        {"ngs_ctrl", &AdConfigSimple::mNgsCtrl},
        {"video_ctrl", &AdConfigSimple::mVideoCtrl},
        {"recommend_ctrl", &AdConfigSimple::mRecommendCtrl},
        {"open_ads_ctrl", &AdConfigSimple::mOpenAdsCtrl},
        {"reward_full_ctrl", &AdConfigSimple::mRewardFullCtrl},
        {"ad_count_ctrl", &AdConfigSimple::mAdCountCtrl},
        {"log_ctrl", &AdConfigSimple::mLogCtrl},
        {"admob_position_mediation_full_ids", &AdConfigSimple::mAdmobPositionFullIds},
        {"admob_position_mediation_video_ids", &AdConfigSimple::mAdmobPositionVideoIds},
        {"admob_position_mediation_banner_ids", &AdConfigSimple::mAdmobPositionBannerIds},
        {"admob_position_mediation_openad_ids", &AdConfigSimple::mAdmobPositionOpenAdIds},
        {"admob_position_mediation_reward_full_ids", &AdConfigSimple::mAdmobPositionRewardFullAdIds},
        {"admob_position_mediation_full_ids_test", &AdConfigSimple::mAdmobPositionFullIdsTest},
        {"admob_position_mediation_video_ids_test", &AdConfigSimple::mAdmobPositionVideoIdsTest},
        {"admob_position_mediation_banner_ids_test", &AdConfigSimple::mAdmobPositionBannerIdsTest},
        {"admob_position_mediation_openad_ids_test", &AdConfigSimple::mAdmobPositionOpenAdIdsTest},
        {"admob_position_mediation_reward_full_ids_test", &AdConfigSimple::mAdmobPositionRewardFullAdIdsTest},
        {"version", &AdConfigSimple::mVersion},
        {"recommend_json", &AdConfigSimple::mRecommendJson},
    };
    AdConfigSimple simple;
    for (const Member& m : kMembers) {
        auto it = doc.find(m.key);
        // A null member is treated like a missing one: the optional stays empty, and ParseJson
        // later reads it as an empty section.
        if (it == doc.end() || it->is_null()) continue;
        std::optional<std::string>& field = simple.*m.field;
        if (it->is_string()) {
            field = it->get<std::string>();
        } else if (it->is_boolean()) {
            // Plain values that are not strings are turned into text, so the later stage deals
            // with strings alone: true becomes "True" and the number 7 becomes "7".
            field = it->get<bool>() ? "True" : "False";
        } else if (it->is_number()) {
            field = it->dump();
        } else {
            throw AdConfigError(std::string("server answer: ") + m.key + " must be a string, found " +
                                ConfigJson::Describe(*it));
        }
    }
    return simple;
}

int WorkerTaskParse::ParseInt(std::string_view text) {
    std::size_t b = 0, e = text.size();
    while (b < e && IsAsciiSpace(text[b])) ++b;
    while (e > b && IsAsciiSpace(text[e - 1])) --e;
    std::string_view t = text.substr(b, e - b);
    bool negative = false;
    if (!t.empty() && (t[0] == '+' || t[0] == '-')) {
        // Only one sign is taken off, so "+-5" fails the digit test below and gives 0.
        negative = t[0] == '-';
        t.remove_prefix(1);
    }
    if (t.empty()) return 0;
    // Magnitude in 64 bits so that -2147483648 fits; digits only (from_chars would accept a sign).
    std::uint64_t magnitude = 0;
    for (char c : t) {
        if (c < '0' || c > '9') return 0;
        magnitude = magnitude * 10 + static_cast<std::uint64_t>(c - '0');
        // Testing after every digit keeps the 64-bit value from wrapping on long input: it is at
        // most 2147483648 before a step, so the next result is at most 21474836489.
        if (magnitude > 2147483648ULL) return 0;
    }
    // The loop lets 2147483648 through for the negative side only. "-2147483648" is therefore
    // kept, while the same digits without the minus are one above the largest int and give 0.
    if (!negative && magnitude > 2147483647ULL) return 0;
    const std::int64_t v = negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
    return static_cast<int>(v);
}

// Each round takes the text between the first "{" and the first "}" and then continues behind that
// "}". "{a=1}x{b = 2}" gives a as "1" and b as "2", and the x between the groups is skipped.
std::map<std::string, std::string> WorkerTaskParse::ConvertToDictionary(std::string_view value) {
    Dict result;
    if (value.empty()) return result;
    std::string_view text = Utf8::Trim(value);
    while (true) {
        const std::size_t b = text.find('{');
        if (b == std::string_view::npos) break;
        const std::size_t a = text.find('}');
        // Tested before the order check below, so a "}" at the very start, or none at all, ends
        // the reading quietly and keeps what was found. After its first group, "{a=1}}{b=2}"
        // leaves "}{b=2}", so only a is returned.
        if (a == 0 || a == std::string_view::npos) break;
        if (a < b) {
            // The position counts from the start of the text still unread, not of the whole
            // section: "{a=1}x}{b=2}" reports 1.
            throw AdConfigError("section \"" + std::string(value.substr(0, 60)) + "\": a '}' at position " +
                                std::to_string(a) + " comes before the first '{'");
        }
        // Here a is greater than b, so the length cannot wrap below zero; "{}" yields an empty
        // group, which is skipped.
        const std::string_view group = text.substr(b + 1, a - b - 1);
        const std::size_t eq = group.find('=');
        // Only the first "=" divides the group, so a value may contain more of them: "{k=x=1}"
        // stores "x=1" under k.
        if (!group.empty() && eq != 0 && eq != std::string_view::npos) {
            result[std::string(Utf8::Trim(group.substr(0, eq)))] = std::string(Utf8::Trim(group.substr(eq + 1)));
        }
        text = text.substr(a + 1);
    }
    return result;
}

std::optional<AdConfig> WorkerTaskParse::ParseJson(std::string_view json, const AdConfig::InstallCheckHost& host) {
    const std::optional<AdConfigSimple> simple = AdConfigSimple::FromJson(json);
    if (!simple) return std::nullopt;

    AdConfig config;
    // The control sections that are dereferenced here and below must already exist in a default
    // AdConfig; ReadFormat and ReadIds create theirs when needed.
    ReadFields(ConvertToDictionary(simple->mAdCtrl.value_or("")), *config.mAdCtrl, ConfigJson::kAdCtrlFields);
    // This is a reference into config, so mAdCtrl must not be replaced while the format sections
    // are being read.
    const AdConfig::AdCtrl& global = *config.mAdCtrl;
    ReadFormat(simple->mBannerCtrl, global, config.mBannerCtrl);
    ReadFormat(simple->mNgsCtrl, global, config.mNgsCtrl);
    ReadFormat(simple->mVideoCtrl, global, config.mVideoCtrl);
    ReadFormat(simple->mOpenAdsCtrl, global, config.mOpenAdsCtrl);
    ReadFormat(simple->mRewardFullCtrl, global, config.mRewardFullCtrl);
    ReadFields(ConvertToDictionary(simple->mRecommendCtrl.value_or("")), *config.mRecommendCtrl,
               ConfigJson::kRecommendCtrlFields);
    // The run-time copies are not part of the server form.
    ReadFields(ConvertToDictionary(simple->mAdCountCtrl.value_or("")), *config.mAdCountCtl,
               ConfigJson::kAdCountCtlFields, ConfigJson::kAdCountCtlConfigFields);
    {
        const Dict d = ConvertToDictionary(simple->mLogCtrl.value_or(""));
        for (const auto& f : ConfigJson::kLogCtrlFields) {
            // "ad_total_impression" is not part of the server form: the field keeps its default.
            if (std::string_view(f.key) != "ad_total_impression") ReadInt(d, f.key, (*config.mLogCtrl).*f.field);
        }
    }
    ReadIds(simple->mAdmobPositionFullIds, config.mAdmobPositionFullIds);
    ReadIds(simple->mAdmobPositionVideoIds, config.mAdmobPositionVideoIds);
    ReadIds(simple->mAdmobPositionBannerIds, config.mAdmobPositionBannerIds);
    ReadIds(simple->mAdmobPositionOpenAdIds, config.mAdmobPositionOpenAdIds);
    ReadIds(simple->mAdmobPositionRewardFullAdIds, config.mAdmobPositionRewardFullAdIds);
    ReadIds(simple->mAdmobPositionFullIdsTest, config.mAdmobPositionFullIdsTest);
    ReadIds(simple->mAdmobPositionVideoIdsTest, config.mAdmobPositionVideoIdsTest);
    ReadIds(simple->mAdmobPositionBannerIdsTest, config.mAdmobPositionBannerIdsTest);
    ReadIds(simple->mAdmobPositionOpenAdIdsTest, config.mAdmobPositionOpenAdIdsTest);
    ReadIds(simple->mAdmobPositionRewardFullAdIdsTest, config.mAdmobPositionRewardFullAdIdsTest);
    {
        // The member is itself a brace section whose group uses the same name again, hence the
        // second lookup. Without that group the app list is left as the default AdConfig has it.
        const Dict d = ConvertToDictionary(simple->mRecommendJson.value_or(""));
        auto it = d.find("recommend_json");
        if (it != d.end()) {
            config.mRecommendJson = it->second;
            // The call is given no text, so mRecommendJson has to be assigned first.
            config.ParseRecommendJson(host);
        }
    }
    // "version" is not read: the server form carries none, the worker keeps the running one.
    return config;
}

}  // namespace VelomarkAds
