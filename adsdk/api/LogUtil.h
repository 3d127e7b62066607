#pragma once

#include <functional>
#include <string>

namespace VelomarkAds {

// The ad layer's developer log: lines "tag:content", written only in test mode. Test mode is
// the ad helper's mInTestMode, read through the source that the helper installs at start-up
// (SetTestModeSource); until then nothing is written. Callable from any thread once the
// source is set (set it before other threads log; it is not guarded).
class LogUtil {
public:
    static void DebugLog(const std::string& content, const std::string& tag);
    static void ErrorLog(const std::string& content, const std::string& tag);
    // ErrorLog when mUseErrorLog, otherwise DebugLog.
    static void Log(const std::string& content, const std::string& tag);

    static void SetTestModeSource(std::function<bool()> inTestMode);
    static bool InTestMode();

    static inline bool mUseErrorLog = false;
};

}  // namespace VelomarkAds
