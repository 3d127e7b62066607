/*
 * Lets a test set the answers of the Android calls and read back what was called. Each override
 * runs Check first, so with `failure` set it throws before it records or changes anything;
 * otherwise it answers from the public fields.
 */
#pragma once

#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/android/AndroidPlugin.h"

// A deterministic plug-in for tests: every fact is a public field, every action is counted.
// Setting `failure` makes every call throw std::runtime_error(failure).
class TestAndroidPlugin : public AndroidPlugin {
public:
    std::set<std::string> externalFiles;
    // A package mapped to false gets the same answer as one that is absent.
    std::map<std::string, bool> installed;  // package id -> has a launcher entry
    bool networkAvailable = true;
    std::string startFrom;
    int versionCode = 1;
    bool canShowOpenAd = true;
    bool privacyAgree = false;
    // Stays in force until reset. An empty text still makes calls throw, since only the presence
    // of a value is tested.
    std::optional<std::string> failure;

    int killCount = 0;
    int finishCount = 0;
    std::vector<std::string> facebookDeviceIds;
    std::vector<std::string> launchQueries;  // packages asked for, in order

    // The comma operator runs Check first, so a call that throws is not counted.
    void KillApp() override { Check(), ++killCount; }
    void FinishApp() override { Check(), ++finishCount; }
    bool OldUserPrivacyAgree() override { return Check(), privacyAgree; }
    void SetUserPrivacyAgree() override { Check(), privacyAgree = true; }
    bool IsNetworkAvailable() override { return Check(), networkAvailable; }
    std::string GetStartFrom() override { return Check(), startFrom; }
    bool IsExistsFileInExternalStorage(const std::string& fileName) override {
        Check();
        // Applies the same name rule as the desktop plug-in, so a bad name throws in tests too.
        CheckPlainFileName(fileName);
        return externalFiles.count(fileName) > 0;
    }
    void AddFacebookDeviceId(const std::string& id) override { Check(), facebookDeviceIds.push_back(id); }
    bool CanShowOpenAd() override { return Check(), canShowOpenAd; }
    bool HasLaunchIntentForPackage(const std::string& packageName) override {
        Check();
        // Recorded before the lookup, so unknown packages and repeated queries appear as well.
        launchQueries.push_back(packageName);
        // Uses find because operator[] would add the package to the map.
        auto it = installed.find(packageName);
        return it != installed.end() && it->second;
    }
    int GetVersionCode() override { return Check(), versionCode; }

private:
    void Check() const {
        if (failure) throw std::runtime_error(*failure);
    }
};
