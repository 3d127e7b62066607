/*
 * Turns the ad layer's events into calls of the analytics SDK. The LogEvent overloads differ in
 * which arguments form the event name and which the parameter name; both are cleaned by
 * ValidateKey, and single text values are shortened by CutStringIfNecessary. The table overload is
 * the exception: it cleans the event name alone and passes its rows on unchanged. User properties
 * send both name and value through ValidateKey, with their own limits.
 */
#include "adsdk/cloud/FireAnalytic.h"

#include "adsdk/api/LogUtil.h"
#include "adsdk/utils/Utf8.h"
#include "platform/analytics/AnalyticsSdk.h"

namespace VelomarkAds {
namespace {

std::string Name(const std::string& key) { return FireAnalytic::ValidateKey(key, FireAnalytic::kMaxNameLength); }

// The text of a table key or value that holds a string, or nullptr.
const std::string* AsString(const std::any& a, std::string& scratch) {
    if (const auto* s = std::any_cast<std::string>(&a)) return s;
    // A C string is copied into scratch and the result points there, so it holds until scratch is
    // next written. That is why the table loop keeps one scratch for keys and another for values.
    // A null pointer counts as no string.
    if (const auto* c = std::any_cast<const char*>(&a); c && *c) return &(scratch = *c);
    return nullptr;
}

}  // namespace

FireAnalytic& FireAnalytic::Instance() {
    // The lambda initialises a static, so the log line and the collection switch run once, even
    // when several threads make the first call together.
    static FireAnalytic* instance = [] {
        static FireAnalytic analytic;
        LogUtil::DebugLog("FirebaseAnalytic Init", "AdAppHelper");
        AnalyticsSdk::SetAnalyticsCollectionEnabled(true);
        return &analytic;
    }();
    return *instance;
}

std::string FireAnalytic::ValidateKey(const std::string& key, int maxSize) {
    if (key.empty()) return key;
    std::u32string text = Utf8::Decode(key);
    // The "K" goes in before the cut and so counts towards maxSize: a 40-character name that
    // starts with a digit loses its last character at limit 40. "1st-ad" becomes "K1st-ad" and
    // then "K1st_ad".
    if (!Utf8::IsLetter(text.front())) text.insert(text.begin(), U'K');
    // A negative maxSize means no cut.
    if (maxSize >= 0 && text.size() > static_cast<std::size_t>(maxSize)) text.resize(static_cast<std::size_t>(maxSize));
    for (char32_t& c : text) {
        if (!Utf8::IsLetter(c) && !Utf8::IsDigit(c) && c != U'_') c = U'_';
    }
    return Utf8::Encode(text);
}

std::string FireAnalytic::CutStringIfNecessary(const std::string& v) {
    // Fast path: a byte count within the limit is a character count within it too.
    if (v.size() <= static_cast<std::size_t>(kMaxValueLength)) return v;
    // Above 100 bytes the characters must be counted: 100 two-byte letters take 200 bytes and are
    // still returned whole. Cutting the decoded text also keeps a multi-byte character from being
    // split.
    std::u32string text = Utf8::Decode(v);
    if (text.size() <= static_cast<std::size_t>(kMaxValueLength)) return v;
    text.resize(kMaxValueLength);
    return Utf8::Encode(text);
}

// Sends the event with an "action" parameter of empty text.
void FireAnalytic::LogEvent(const std::string& category) { LogEvent(category, std::string()); }

void FireAnalytic::LogEvent(const std::string& key, const std::string& value) {
    AnalyticsSdk::LogEvent(Name(key), "action", CutStringIfNecessary(value));
}

void FireAnalytic::LogEvent(const std::string& key, const std::string& name, const std::string& value) {
    AnalyticsSdk::LogEvent(Name(key), Name(name), CutStringIfNecessary(value));
}

void FireAnalytic::LogEvent(const std::string& category, const std::string& action, const std::string& label,
                            std::int64_t value) {
    // The names are joined before cleaning, so the 40-character limit covers both: a 38-character
    // category that starts with a letter leaves room for "_" and one character of action.
    AnalyticsSdk::LogEvent(Name(category + "_" + action), Name(label), value);
}

void FireAnalytic::LogEvent(const std::string& category, const std::string& action, const std::string& label,
                            double value) {
    AnalyticsSdk::LogEvent(Name(category + "_" + action), Name(label), value);
}

// Without a label the category alone names the event, and the second argument becomes the
// parameter name.
void FireAnalytic::LogEvent(const std::string& category, const std::string& name, std::int64_t value) {
    AnalyticsSdk::LogEvent(Name(category), Name(name), value);
}

void FireAnalytic::LogEvent(const std::string& category, const std::string& action, double value) {
    AnalyticsSdk::LogEvent(Name(category), Name(action), value);
}

void FireAnalytic::LogEvent(const std::string& category, std::int64_t value) {
    AnalyticsSdk::LogEvent(Name(category), "value", value);
}

void FireAnalytic::LogEvent(const std::string& category, double value) {
    AnalyticsSdk::LogEvent(Name(category), "value", value);
}

void FireAnalytic::LogEvent(const std::string& key, const AnalyticTable& table) {
    std::vector<AnalyticsParameter> parameters;
    std::string keyScratch, valueScratch;
    for (const auto& [k, v] : table) {
        const std::string* name = AsString(k, keyScratch);
        // A row whose key is not a string, or whose value is null, is dropped without affecting
        // the others.
        if (name == nullptr || !v.has_value()) continue;
        // Names as they are and values uncut: the table form is the ad layer's own report.
        if (const std::string* text = AsString(v, valueScratch)) {
            parameters.push_back({*name, *text});
        } else if (const auto* l = std::any_cast<std::int64_t>(&v)) {
            // any_cast matches the exact type, so long long needs its own branch on platforms
            // where int64_t is long. Values of other types, such as double or bool, match no
            // branch and are left out.
            parameters.push_back({*name, *l});
        } else if (const auto* ll = std::any_cast<long long>(&v)) {
            parameters.push_back({*name, static_cast<std::int64_t>(*ll)});
        } else if (const auto* i = std::any_cast<std::int32_t>(&v)) {
            parameters.push_back({*name, static_cast<std::int64_t>(*i)});
        }
    }
    // An empty table, or one whose rows were all dropped, sends no event.
    if (!parameters.empty()) AnalyticsSdk::LogEvent(Name(key), parameters);
}

void FireAnalytic::SetUserProperty(const std::string& name, const std::string& value) {
    // The value follows the rules for names as well: "1.5" is sent as "K1_5".
    AnalyticsSdk::SetUserProperty(ValidateKey(name, kMaxUserPropertyNameLength),
                                  ValidateKey(value, kMaxUserPropertyValueLength));
}

void FireAnalytic::LogEventForApp(const std::string& key, const std::string& name, const std::string& value) {
    // The log shows the texts as the game passed them, before cleaning and cutting.
    LogUtil::ErrorLog("key = " + key + "name = " + name + "value = " + value, "Firebase");
    LogEvent(key, name, value);
}

}  // namespace VelomarkAds
