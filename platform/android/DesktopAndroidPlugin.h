#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/android/AndroidPlugin.h"

// The plug-in on a desktop, backed by real things:
//  - marker files: plain files in a folder that stands for the shared external storage
//    (default DATA/external);
//  - installed apps: DATA/installed_apps.txt, one package id per line, "#" comments, an
//    optional flag after the id: "launcher" (the default) or "no-launcher" for a package that
//    is installed without a launcher entry;
//  - network: the machine's interfaces as Application reports them, unless overridden
//    (the app's --offline);
//  - consent: the marker file DATA/android/user_privacy_agree;
//  - finishing and killing the app: the callbacks the app sets (ending the main loop);
//    without a kill callback KillApp ends the process with exit status 0.
// Files are read afresh on each call, so edits apply at once. Main thread only.
class DesktopAndroidPlugin : public AndroidPlugin {
public:
    struct Settings {
        std::filesystem::path dataDir;            // empty: Application::persistentDataPath()
        std::filesystem::path externalDir;        // empty: dataDir/external
        std::filesystem::path installedAppsFile;  // empty: dataDir/installed_apps.txt
        std::optional<int> versionCode;           // none: Application::versionCode()
        std::optional<bool> networkAvailable;     // none: the machine's interfaces
        std::string startFrom;                    // what GetStartFrom reports (--start-from)
        std::function<void()> onFinish;           // FinishApp: end the main loop
        std::function<void()> onKill;             // KillApp: end the app; none: exit(0)
    };

    DesktopAndroidPlugin();
    explicit DesktopAndroidPlugin(Settings settings);

    Settings& settings() { return settings_; }
    // The ads SDK stand-in reports here whether the screen now closing was an advert, so that
    // CanShowOpenAd is false right after an advert (as the app object sees activities).
    void SetReturningFromAdScreen(bool fromAd) { returningFromAd_ = fromAd; }

    void KillApp() override;
    void FinishApp() override;
    bool OldUserPrivacyAgree() override;
    void SetUserPrivacyAgree() override;
    bool IsNetworkAvailable() override;
    std::string GetStartFrom() override { return settings_.startFrom; }
    bool IsExistsFileInExternalStorage(const std::string& fileName) override;
    void AddFacebookDeviceId(const std::string& id) override;
    bool CanShowOpenAd() override { return !returningFromAd_; }
    bool HasLaunchIntentForPackage(const std::string& packageName) override;
    int GetVersionCode() override;

    std::filesystem::path dataDir() const;
    std::filesystem::path externalDir() const;
    std::filesystem::path installedAppsFile() const;

private:
    Settings settings_;
    bool returningFromAd_ = false;
};
