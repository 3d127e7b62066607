#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/android/DesktopAndroidPlugin.h"

namespace {

class DesktopAndroidPluginTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The name holds only the process id, so tests run in one process share this path. That is
        // why the folder is cleared before each test as well as after it.
        dir = std::filesystem::temp_directory_path() / ("sinkhole-android-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir / "external");
        DesktopAndroidPlugin::Settings settings;
        settings.dataDir = dir;
        plugin = std::make_unique<DesktopAndroidPlugin>(settings);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    // An ofstream creates no folders and fails silently, so the parent must exist already; SetUp
    // creates "external" for this reason.
    void Write(const std::filesystem::path& path, const std::string& text) { std::ofstream(path) << text; }

    std::filesystem::path dir;
    std::unique_ptr<DesktopAndroidPlugin> plugin;
};

TEST_F(DesktopAndroidPluginTest, MarkerFilesAreLookedUpByPlainName) {
    Write(dir / "external" / "adsplugin_test_mode", "");
    std::filesystem::create_directories(dir / "external" / "adsplugin_enable_ad");  // a folder is no file
    EXPECT_TRUE(plugin->IsExistsFileInExternalStorage("adsplugin_test_mode"));
    EXPECT_FALSE(plugin->IsExistsFileInExternalStorage("adsplugin_test_ids"));
    EXPECT_FALSE(plugin->IsExistsFileInExternalStorage("adsplugin_enable_ad"));
    // This file really exists one level above "external", so a lookup that followed "../secret"
    // would return true instead of throwing.
    Write(dir / "secret", "");
    // Anything but a plain name must throw rather than return false: parent and current folder,
    // the empty name, both kinds of separator and an absolute path. The explicit length 3 keeps
    // the NUL inside "a\0b"; without it the string would end after "a".
    for (const std::string& bad :
         std::vector<std::string>{"../secret", "..", ".", "", "a/b", "a\\b", std::string("a\0b", 3), "/etc/passwd"})
        EXPECT_THROW(plugin->IsExistsFileInExternalStorage(bad), std::invalid_argument) << bad;
}

TEST_F(DesktopAndroidPluginTest, InstalledAppsComeFromTheList) {
    // One package id per line, optionally followed by a word. Text after # is ignored, and so are
    // spaces around the entry.
    Write(dir / "installed_apps.txt",
          "# installed on this pretend device\n"
          "com.velomark.colordrop\n"
          "  com.velomark.service no-launcher  \n"
          "com.velomark.other launcher # explicit\n"
          "com.velomark.odd sideways\n");
    struct Case {
        const char* id;
        bool launchable;
    };
    // Only "no-launcher" makes a listed app unlaunchable; an unknown word such as "sideways"
    // leaves it launchable. Ids must match in full, so the prefix "com.velomark" finds nothing,
    // and neither the empty id nor "#" matches a comment line.
    const Case cases[] = {{"com.velomark.colordrop", true},
                          {"com.velomark.service", false},
                          {"com.velomark.other", true},
                          {"com.velomark.odd", true},
                          {"com.velomark", false},
                          {"", false},
                          {"#", false}};
    for (const Case& c : cases) EXPECT_EQ(plugin->HasLaunchIntentForPackage(c.id), c.launchable) << c.id;
    // Without the list no app counts as installed, and the existing plugin notices this without
    // being rebuilt.
    std::filesystem::remove(dir / "installed_apps.txt");
    EXPECT_FALSE(plugin->HasLaunchIntentForPackage("com.velomark.colordrop"));
}

TEST_F(DesktopAndroidPluginTest, FactsAndActions) {
    // settings() gives access to the plugin's own settings, so these changes take effect after
    // construction.
    plugin->settings().versionCode = 1042;
    plugin->settings().networkAvailable = false;
    plugin->settings().startFrom = "notification";
    int finished = 0, killed = 0;
    plugin->settings().onFinish = [&] { ++finished; };
    plugin->settings().onKill = [&] { ++killed; };
    EXPECT_EQ(plugin->GetVersionCode(), 1042);
    EXPECT_FALSE(plugin->IsNetworkAvailable());
    EXPECT_EQ(plugin->GetStartFrom(), "notification");
    plugin->FinishApp();
    plugin->KillApp();
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(killed, 1);

    EXPECT_FALSE(plugin->OldUserPrivacyAgree());
    plugin->SetUserPrivacyAgree();
    // A second plugin on the same dataDir must see the agreement, so it cannot live only in the
    // object that recorded it.
    DesktopAndroidPlugin::Settings again;
    again.dataDir = dir;
    EXPECT_TRUE(DesktopAndroidPlugin(again).OldUserPrivacyAgree());

    EXPECT_TRUE(plugin->CanShowOpenAd());
    plugin->SetReturningFromAdScreen(true);
    EXPECT_FALSE(plugin->CanShowOpenAd());
}

}  // namespace
