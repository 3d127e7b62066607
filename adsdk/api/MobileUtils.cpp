/*
 * Keeps doubles and per-action time stamps in the preference store, and answers a few engine
 * questions about paths, network and platform. Doubles go in as text through SetDouble and come
 * back through GetDouble, and the action stamps are built on that pair under a suffixed key.
 * IsActionAvailable is the cooldown check: it reads a stored stamp without renewing it, so the
 * caller must call SetActionTime after acting.
 */
#include "adsdk/api/MobileUtils.h"

#include <charconv>
#include <filesystem>

#include "adsdk/utils/TimeUtil.h"
#include "engine/services/Application.h"
#include "engine/services/Prefs.h"
#include "engine/services/WebRequest.h"

namespace VelomarkAds {
namespace {

std::string RoundTrip(double value) {
    // The shortest round-trip text of a double needs about 24 characters at most, so 64 leaves
    // ample room and "0" is a mere fallback.
    char buf[64];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    return ec == std::errc() ? std::string(buf, end) : std::string("0");
}

std::string TimeKey(const std::string& action) { return action + "_time"; }

}  // namespace

void MobileUtils::SetDouble(const std::string& key, double value) { Prefs::SetString(key, RoundTrip(value)); }

double MobileUtils::GetDouble(const std::string& key, double defaultValue) {
    // The default takes the same trip through text as a stored value and comes back unchanged.
    const std::string text = Prefs::GetString(key, RoundTrip(defaultValue));
    double value = 0.0;
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    if (begin != end && *begin == '+') ++begin;  // from_chars takes no plus sign
    // The number must use up the whole text: "1.5x" stops before the x and gives 0, not 1.5.
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    // Stored numbers that do not parse (damaged store) read as 0 rather than failing the caller.
    if (text.empty() || ec != std::errc() || ptr != end) return 0.0;
    return value;
}

double MobileUtils::GetCurrentTime() { return TimeUtil::GetCurrentTime(); }
double MobileUtils::GetCurrentTimeInDays() { return TimeUtil::GetCurrentTime() / 86400.0; }
double MobileUtils::GetCurrentTimeInMills() { return TimeUtil::GetCurrentTime() * 1000.0; }

void MobileUtils::SetActionTime(const std::string& action) { SetActionTime(action, GetCurrentTime()); }
void MobileUtils::SetActionTime(const std::string& action, double time) { SetDouble(TimeKey(action), time); }
double MobileUtils::GetActionTime(const std::string& action) { return GetDouble(TimeKey(action), 0.0); }

double MobileUtils::GetActionDeltaTime(const std::string& action) {
    const double last = GetActionTime(action);
    // If the clock has moved back since the stamp, the result is negative.
    return last == 0.0 ? 0.0 : GetCurrentTime() - last;
}

bool MobileUtils::IsActionAvailable(const std::string& action, int time, bool availableFirstTime) {
    if (Prefs::HasKey(TimeKey(action))) {
        const double elapsed = GetCurrentTime() - GetActionTime(action);
        // With time 60, an elapsed 59.9 truncates to 59 and is refused. A damaged stamp reads as
        // 0, which makes elapsed the whole clock value.
        return static_cast<long long>(elapsed) >= time;  // whole seconds, truncated toward zero
    }
    if (availableFirstTime) return true;
    // The first question starts the wait, so later calls measure from this moment.
    SetActionTime(action);
    return false;
}

std::string MobileUtils::GetStreamingAssetsPath() {
    return WebRequest::FileAddress(Application::streamingAssetsPath());
}

// A directory that already exists is no error; a real failure throws
// std::filesystem::filesystem_error.
void MobileUtils::CreateDirectory(const std::string& path) { std::filesystem::create_directories(path); }

bool MobileUtils::IsInternetAvailable() {
    return Application::internetReachability() != NetworkReachability::NotReachable;
}

std::optional<std::string> MobileUtils::GetPlatformName() {
    switch (Application::platform()) {
        case RuntimePlatform::OSXPlayer: return "OSX";
        case RuntimePlatform::WindowsPlayer: return "Windows";
        case RuntimePlatform::IPhonePlayer: return "iOS";
        case RuntimePlatform::Android: return "Android";
        case RuntimePlatform::WebGLPlayer: return "WebGL";
        default: return std::nullopt;
    }
}

void MobileUtils::OpenURL(const std::string& url) {
    if (!url.empty()) Application::OpenURL(url);
}

}  // namespace VelomarkAds
