#pragma once

#include <memory>
#include <string>

// The Android side as the ad layer reaches it: the makers' plug-in classes (AndroidUtil,
// FileUtil, FacebookAdUtil, the application object's canShowOpenAd) and the few framework
// calls used (package manager, version code). One method per Android call, so that a phone
// build only swaps the backend. A failing call throws; callers decide whether to catch.
// Main thread only, like the engine's bridge it stands for.
class AndroidPlugin {
public:
    virtual ~AndroidPlugin() = default;

    // AndroidUtil
    virtual void KillApp() = 0;              // ends the app process
    virtual void FinishApp() = 0;            // closes the activity
    virtual bool OldUserPrivacyAgree() = 0;  // consent recorded by an earlier version
    virtual void SetUserPrivacyAgree() = 0;  // records the user's consent
    virtual bool IsNetworkAvailable() = 0;
    virtual std::string GetStartFrom() = 0;  // "notification" after a start from one
    // FileUtil: whether a file of that plain name exists in the shared external storage.
    // Throws std::invalid_argument for names with a path separator, "..", "." or NUL.
    virtual bool IsExistsFileInExternalStorage(const std::string& fileName) = 0;
    // FacebookAdUtil
    virtual void AddFacebookDeviceId(const std::string& id) = 0;
    // The application object: false while the app returns to the foreground from an ad screen.
    virtual bool CanShowOpenAd() = 0;
    // Package manager: whether getLaunchIntentForPackage(packageName) gives an intent, i.e.
    // the package is installed and has a launcher entry.
    virtual bool HasLaunchIntentForPackage(const std::string& packageName) = 0;
    // getPackageInfo(getPackageName(), 0).versionCode
    virtual int GetVersionCode() = 0;

    // The plug-in in use: what Set() installed, else a DesktopAndroidPlugin with default
    // settings, created on first use.
    static AndroidPlugin& Get();
    // Replaces the plug-in (start-up wiring, tests); nullptr returns to the default.
    static void Set(std::unique_ptr<AndroidPlugin> plugin);

    // Throws std::invalid_argument unless `name` is a plain file name.
    static void CheckPlainFileName(const std::string& name);
};
