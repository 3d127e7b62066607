#pragma once

#include <string>
#include <vector>

namespace VelomarkAds {

// The one way to Android-side facts and actions, over the current AndroidPlugin. Keeps no
// state. A failing Android call reaches the caller as an exception, except in Install.
// Main thread only.
class NativeUtil {
public:
    // Whether the developer marker file `fileName` exists in the shared external storage.
    static bool IsExternalStorageFileExists(const std::string& fileName);
    // Whether the app `appID` is installed and can be launched; false (with a debug line) when
    // the query fails.
    static bool Install(const std::string& appID);
    // The app's version code in decimal ("1042").
    static std::string GetVersionCode();
    // Registers test devices with the other ads network, in list order.
    static void AddFacebook(const std::vector<std::string>& deviceIds);
    // True when the app came back to the foreground other than from an ad screen.
    static bool ResumeAppNotFromAdScreen();
    static void ExitKillGameProcess();
    static void FinishApp();
    // Always false on this platform.
    static bool CheckIosDebugMode() { return false; }
    static bool CheckOldUserPrivacyAgree();
    static void SetNativeUserPrivacyAgree();
    // Does nothing on this platform.
    static void CheckNotificationPermissionDialogCanShow() {}
    static bool IsNetWorkReach();
    // "notification" when the app was started from a notification.
    static std::string GetStartFrom();
};

}  // namespace VelomarkAds
