/*
 * Forwards log lines, prefixed with their tag, to the engine's debug log, but only while a
 * supplied callback reports test mode.
 */
#include "adsdk/api/LogUtil.h"

#include "engine/core/Debug.h"

namespace VelomarkAds {
namespace {
// A function-local static is built on first use, so early callers still find a constructed object.
std::function<bool()>& Source() {
    static std::function<bool()> source;
    return source;
}
}  // namespace

void LogUtil::SetTestModeSource(std::function<bool()> inTestMode) { Source() = std::move(inTestMode); }

bool LogUtil::InTestMode() {
    const auto& source = Source();
    // Until a source is set this is false, and nothing is logged.
    return source && source();
}

void LogUtil::DebugLog(const std::string& content, const std::string& tag) {
    if (InTestMode()) Debug::Log(tag + ":" + content);
}

void LogUtil::ErrorLog(const std::string& content, const std::string& tag) {
    if (InTestMode()) Debug::LogError(tag + ":" + content);
}

void LogUtil::Log(const std::string& content, const std::string& tag) {
    if (mUseErrorLog) {
        ErrorLog(content, tag);
    } else {
        DebugLog(content, tag);
    }
}

}  // namespace VelomarkAds
