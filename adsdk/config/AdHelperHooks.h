#pragma once

#include <functional>
#include <string>

namespace VelomarkAds {

class AdConfig;

// The calls that the refresh worker and the recommended-app source make into AdAppHelper. The
// helper fills them once at start-up (AdHelperHooks::Current() = {...}); until then every call
// is a quiet no-op, the running configuration reads as none and the banner as not showing.
// Main thread only.
struct AdHelperHooks {
    std::function<const AdConfig*()> runningConfig;  // AdAppHelper.mAdConfig (may be null)
    std::function<void()> updateAdCountCtrl;         // configuration unchanged
    std::function<void()> reloadConfig;              // working copy changed: re-read it
    // AdAppHelper.LogEvent(category, action, label): filtered by the LogCtrl switches there.
    std::function<void(const std::string&, const std::string&, const std::string&)> logEvent;
    std::function<void(const std::string&)> debugLog;  // AdAppHelper.DebugLog
    std::function<void(bool)> callbackShowFull;        // AdAppHelper.CallbackShowFull
    std::function<bool()> isBannerShowing;
    std::function<void()> hideBanner;
    std::function<void()> showBanner;  // at the default position

    static AdHelperHooks& Current();

    const AdConfig* RunningConfig() const { return runningConfig ? runningConfig() : nullptr; }
    void UpdateAdCountCtrl() const {
        if (updateAdCountCtrl) updateAdCountCtrl();
    }
    void ReloadConfig() const {
        if (reloadConfig) reloadConfig();
    }
    void LogEvent(const std::string& category, const std::string& action, const std::string& label) const {
        if (logEvent) logEvent(category, action, label);
    }
    void DebugLog(const std::string& text) const {
        if (debugLog) debugLog(text);
    }
    void CallbackShowFull(bool shown) const {
        if (callbackShowFull) callbackShowFull(shown);
    }
    bool IsBannerShowing() const { return isBannerShowing && isBannerShowing(); }
    void HideBanner() const {
        if (hideBanner) hideBanner();
    }
    void ShowBanner() const {
        if (showBanner) showBanner();
    }
};

}  // namespace VelomarkAds
