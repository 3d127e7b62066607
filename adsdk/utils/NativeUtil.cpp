/*
 * Forwards static calls to the current AndroidPlugin, which is fetched anew for each call and not
 * stored here. Results pass through unchanged apart from the version code, which becomes decimal
 * text, and exceptions pass through except in Install.
 */
#include "adsdk/utils/NativeUtil.h"

#include <exception>

#include "engine/core/Debug.h"
#include "platform/android/AndroidPlugin.h"

namespace VelomarkAds {

bool NativeUtil::IsExternalStorageFileExists(const std::string& fileName) {
    return AndroidPlugin::Get().IsExistsFileInExternalStorage(fileName);
}

bool NativeUtil::Install(const std::string& appID) {
    try {
        // A failed query gives the same answer as an app that is not installed; the log line is
        // what tells the two apart.
        return AndroidPlugin::Get().HasLaunchIntentForPackage(appID);
    } catch (const std::exception& e) {
        Debug::Log(std::string("AppInstalled Exception:") + e.what());
        return false;
    }
}

std::string NativeUtil::GetVersionCode() { return std::to_string(AndroidPlugin::Get().GetVersionCode()); }

void NativeUtil::AddFacebook(const std::vector<std::string>& deviceIds) {
    // An exception part-way stops the loop: ids before it have already been passed on, later ones
    // are not. An empty list makes no call.
    for (const std::string& id : deviceIds) AndroidPlugin::Get().AddFacebookDeviceId(id);
}

bool NativeUtil::ResumeAppNotFromAdScreen() { return AndroidPlugin::Get().CanShowOpenAd(); }
void NativeUtil::ExitKillGameProcess() { AndroidPlugin::Get().KillApp(); }
void NativeUtil::FinishApp() { AndroidPlugin::Get().FinishApp(); }
bool NativeUtil::CheckOldUserPrivacyAgree() { return AndroidPlugin::Get().OldUserPrivacyAgree(); }
void NativeUtil::SetNativeUserPrivacyAgree() { AndroidPlugin::Get().SetUserPrivacyAgree(); }
bool NativeUtil::IsNetWorkReach() { return AndroidPlugin::Get().IsNetworkAvailable(); }
std::string NativeUtil::GetStartFrom() { return AndroidPlugin::Get().GetStartFrom(); }

}  // namespace VelomarkAds
