/*
 * Loads typed defaults from an XML resource, passes them to the remote configuration SDK and keeps
 * fetching newer values. Awake fills the default dictionary and has to run before
 * InitializeRemoteConfig, which hands that dictionary over. Once the SDK reports the defaults set,
 * the first fetch is scheduled, and from then on each finished fetch schedules the next.
 */
#include "adsdk/cloud/FireRemoteConfig.h"

#include <charconv>
#include <cmath>
#include <sstream>

#include <pugixml.hpp>

#include "engine/core/Clock.h"
#include "engine/core/Debug.h"
#include "engine/services/Resources.h"

namespace VelomarkAds {
namespace {

// The result is a view into the caller's text, so that text must outlive it. The unsigned char
// casts keep bytes above 127 from reaching isspace as negative values, which is undefined.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

template <class T>
bool ParseWhole(std::string_view s, T& out) {
    s = Trim(s);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);  // the culture's reader takes a plus sign
    if (s.empty()) return false;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    // Trailing characters fail the read: for "2.5" the int reader stops at the point, so the text
    // is left for the float reader. A false result may still have changed out.
    return ec == std::errc() && end == s.data() + s.size();
}

std::string FormatTime(std::chrono::system_clock::time_point t) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(t);
    std::tm utc{};
    // gmtime_r writes into the local struct, so no static buffer is shared with other threads. The
    // text is in UTC.
    gmtime_r(&seconds, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &utc);
    return text;
}

}  // namespace

// The first reader that takes the whole text decides the type, so the order matters: "7" becomes
// int32, "2.5" float, and "1e300", which is out of float's range, double. Text that is neither a
// number nor true/false in any letter case is returned untrimmed.
FireRemoteConfig::Boxed FireRemoteConfig::ParseDefault(const std::string& text) {
    std::int32_t i32 = 0;
    if (ParseWhole(text, i32)) return i32;
    float f = 0;
    if (ParseWhole(text, f)) return f;
    std::int64_t i64 = 0;
    if (ParseWhole(text, i64)) return i64;
    double d = 0;
    if (ParseWhole(text, d)) return d;
    std::string lower(Trim(text));
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower == "true") return true;
    if (lower == "false") return false;
    return text;
}

std::map<std::string, FireRemoteConfig::Boxed> FireRemoteConfig::ReadDefaults(const std::string& xml) {
    std::map<std::string, Boxed> defaults;
    pugi::xml_document doc;
    if (!doc.load_string(xml.c_str())) return defaults;
    const pugi::xml_node root = doc.child("RemoteConfig");
    // With no root element, child() gives a null node whose first_child() is null too, so the loop
    // does not run.
    for (pugi::xml_node child = root.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element) continue;
        defaults[child.name()] = ParseDefault(child.text().get());  // a later key replaces
    }
    return defaults;
}

void FireRemoteConfig::Awake() {
    const std::optional<std::string> text = Resources::LoadText("remote_config");
    mDefaultDictionary = ReadDefaults(text.value_or(""));
}

void FireRemoteConfig::InitializeRemoteConfig() {
    if (mIsInit) return;
    mIsInit = true;
    RemoteConfig::RemoteConfigSdk::DefaultInstance().SetDefaultsAsync(mDefaultDictionary, [this] {
        mInitSuccessFlag = true;
        DelayDo(WaitForSeconds{0.5f}, [this] { FetchRemoteConfig(); });
        Debug::Log("RemoteConfig configured and ready!");
    });
}

void FireRemoteConfig::FetchRemoteConfig() {
    RemoteConfig::RemoteConfigSdk& sdk = RemoteConfig::RemoteConfigSdk::DefaultInstance();
    // Only completion schedules the next fetch, which keeps a single chain running; a second
    // outside call would start a parallel one. The captured sdk refers to the SDK's instance, not
    // to a local, so it stays usable after this function returns.
    sdk.FetchAsync(std::chrono::minutes(5), [this, &sdk](RemoteConfig::TaskStatus status) {
        if (status == RemoteConfig::TaskStatus::Faulted) {
            DebugLog("Fetch encountered an error.");
            DelayDo(WaitForSeconds{30.0f}, [this] { FetchRemoteConfig(); });
        } else if (status == RemoteConfig::TaskStatus::Canceled) {
            DebugLog("Fetch canceled.");
            DelayDo(WaitForSeconds{300.0f}, [this] { FetchRemoteConfig(); });
        } else {
            DebugLog("Fetch completed successfully! demoBean:");
            DelayDo(WaitForSeconds{300.0f}, [this] { FetchRemoteConfig(); });
        }
        const RemoteConfig::ConfigInfo& info = sdk.Info();
        // The task status above only picks the delay; whether fetched values are activated depends
        // on the SDK's own last fetch status.
        switch (info.lastFetchStatus) {
            case RemoteConfig::LastFetchStatus::Pending: DebugLog("Latest Fetch call still pending."); break;
            case RemoteConfig::LastFetchStatus::Success:
                sdk.ActivateAsync([this, &sdk](bool) {
                    DebugLog("Remote data loaded and ready (last fetch time " + FormatTime(sdk.Info().fetchTime) +
                             ").");
                });
                break;
            case RemoteConfig::LastFetchStatus::Failure:
                if (info.lastFetchFailureReason == RemoteConfig::FetchFailureReason::Throttled) {
                    DebugLog("Fetch throttled until " + FormatTime(info.throttledEndTime));
                } else if (info.lastFetchFailureReason == RemoteConfig::FetchFailureReason::Error) {
                    DebugLog("Fetch failed for unknown reason");
                }
                break;
        }
    });
}

}  // namespace VelomarkAds
