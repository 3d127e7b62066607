/*
 * Answers the Android calls from local settings, files and the Application object. A value set in
 * Settings wins; otherwise the path helpers and queries work out a default on each call, so
 * changes made through settings() apply to the next call. Questions about marker files treat a
 * file system error as "no", while recording consent throws.
 */
#include "platform/android/DesktopAndroidPlugin.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

#include "engine/core/Debug.h"
#include "engine/core/LocalFile.h"
#include "engine/services/Application.h"

namespace {
constexpr const char* kConsentFile = "android/user_privacy_agree";
}

DesktopAndroidPlugin::DesktopAndroidPlugin() = default;
DesktopAndroidPlugin::DesktopAndroidPlugin(Settings settings) : settings_(std::move(settings)) {}

std::filesystem::path DesktopAndroidPlugin::dataDir() const {
    return settings_.dataDir.empty() ? std::filesystem::path(Application::persistentDataPath()) : settings_.dataDir;
}

std::filesystem::path DesktopAndroidPlugin::externalDir() const {
    // Builds on dataDir(): with dataDir "/d" and this setting empty, the result is "/d/external".
    return settings_.externalDir.empty() ? dataDir() / "external" : settings_.externalDir;
}

std::filesystem::path DesktopAndroidPlugin::installedAppsFile() const {
    return settings_.installedAppsFile.empty() ? dataDir() / "installed_apps.txt" : settings_.installedAppsFile;
}

void DesktopAndroidPlugin::KillApp() {
    // With a handler set, KillApp returns to its caller, so code after the call still runs.
    if (settings_.onKill) {
        settings_.onKill();
        return;
    }
    Debug::Log("AndroidUtil.killApp: no kill handler set, exiting the process");
    std::exit(0);
}

void DesktopAndroidPlugin::FinishApp() {
    if (settings_.onFinish) {
        settings_.onFinish();
    } else {
        Debug::LogWarning("AndroidUtil.finishApp: no finish handler set, the app keeps running");
    }
}

bool DesktopAndroidPlugin::OldUserPrivacyAgree() {
    std::error_code ec;
    // Only the file's existence counts, not its content. The error_code form gives false where the
    // other form would throw.
    return std::filesystem::is_regular_file(dataDir() / kConsentFile, ec);
}

void DesktopAndroidPlugin::SetUserPrivacyAgree() {
    const auto path = dataDir() / kConsentFile;
    // The folder may not exist on the first run, and the stream would not create it. This form
    // throws if the folder cannot be made.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::trunc);
    out << "1\n";
    if (!out) throw std::runtime_error("cannot record consent in " + path.string());
}

bool DesktopAndroidPlugin::IsNetworkAvailable() {
    // Tests whether an override is present, not its value: an override of false reports no network
    // without asking Application.
    if (settings_.networkAvailable) return *settings_.networkAvailable;
    return Application::internetReachability() != NetworkReachability::NotReachable;
}

bool DesktopAndroidPlugin::IsExistsFileInExternalStorage(const std::string& fileName) {
    // Must come before the join: an absolute name would replace the folder in operator/, and ".."
    // would lead out of it.
    CheckPlainFileName(fileName);
    std::error_code ec;
    return std::filesystem::is_regular_file(externalDir() / fileName, ec);
}

void DesktopAndroidPlugin::AddFacebookDeviceId(const std::string& id) {
    Debug::Log("FacebookAdUtil.addDeviceId: {}", id);
}

bool DesktopAndroidPlugin::HasLaunchIntentForPackage(const std::string& packageName) {
    if (packageName.empty()) return false;
    // A stored list the user may edit: read with a limit, so a device in its place cannot hang.
    std::istringstream in(LocalFile::Read(installedAppsFile(), LocalFile::kSmallFileLimit).bytes);
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        // Cuts comments before splitting, so "com.a.b no-launcher # old" gives the id "com.a.b"
        // and the flag "no-launcher". A line with nothing left yields no id and is skipped.
        if (const auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::string id, flag, extra;
        // The whole id must match, with case. The first matching line decides, and later
        // duplicates are not read.
        if (!(words >> id) || id != packageName) continue;
        words >> flag >> extra;
        if (flag.empty() || flag == "launcher") return true;
        if (flag == "no-launcher") return false;
        Debug::LogWarning("{}:{}: unknown flag \"{}\" (expected launcher or no-launcher); taken as launcher",
                          installedAppsFile().string(), lineNo, flag);
        return true;
    }
    // A package that is not listed counts as not installed.
    return false;
}

int DesktopAndroidPlugin::GetVersionCode() { return settings_.versionCode.value_or(Application::versionCode()); }
