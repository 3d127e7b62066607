/*
 * Checks NativeUtil against a test plugin that stands in for the Android side. A test fills in the
 * plugin's fields, calls NativeUtil, then compares the results or reads back what the plugin
 * recorded. The fixture installs a new plugin before each test, so no recorded state carries over.
 */
#include <gtest/gtest.h>

#include "adsdk/utils/NativeUtil.h"
#include "engine/core/Debug.h"
#include "platform/android/TestAndroidPlugin.h"

using namespace VelomarkAds;

namespace {

class NativeUtilTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto p = std::make_unique<TestAndroidPlugin>();
        // The raw pointer has to be taken before the move, which leaves p empty. It doesn't own
        // the plugin; it only lets the tests reach its fields.
        plugin = p.get();
        AndroidPlugin::Set(std::move(p));
    }
    void TearDown() override { AndroidPlugin::Set(nullptr); }
    TestAndroidPlugin* plugin = nullptr;
};

TEST_F(NativeUtilTest, InstallNeedsALauncherEntry) {
    // The flag tells whether the package has a launcher entry. An installed package without one
    // gets the same answer as a missing one.
    plugin->installed = {{"com.a", true}, {"com.noentry", false}};
    EXPECT_TRUE(NativeUtil::Install("com.a"));
    EXPECT_FALSE(NativeUtil::Install("com.noentry"));
    EXPECT_FALSE(NativeUtil::Install(""));
    EXPECT_FALSE(NativeUtil::Install("com.missing"));
}

TEST_F(NativeUtilTest, InstallFailureIsLoggedAndFalse) {
    plugin->failure = "bridge down";
    // The capture is opened before the call so that the logged line falls inside it.
    Debug::Capture capture;
    EXPECT_FALSE(NativeUtil::Install("com.a"));
    EXPECT_TRUE(capture.Contains("AppInstalled Exception:bridge down"));
    // Every other call lets the failure reach its caller.
    EXPECT_THROW(NativeUtil::IsNetWorkReach(), std::runtime_error);
    EXPECT_THROW(NativeUtil::IsExternalStorageFileExists("adsplugin_test_mode"), std::runtime_error);
}

TEST_F(NativeUtilTest, ForwardsFactsAndActions) {
    plugin->versionCode = 1042;
    plugin->externalFiles = {"adsplugin_test_mode"};
    plugin->startFrom = "notification";
    plugin->canShowOpenAd = false;
    EXPECT_EQ(NativeUtil::GetVersionCode(), "1042");
    EXPECT_TRUE(NativeUtil::IsExternalStorageFileExists("adsplugin_test_mode"));
    EXPECT_FALSE(NativeUtil::IsExternalStorageFileExists("adsplugin_enable_ad"));
    EXPECT_EQ(NativeUtil::GetStartFrom(), "notification");
    EXPECT_FALSE(NativeUtil::ResumeAppNotFromAdScreen());
    EXPECT_FALSE(NativeUtil::CheckIosDebugMode());
    NativeUtil::CheckNotificationPermissionDialogCanShow();
    NativeUtil::AddFacebook({"d1", "d2"});
    EXPECT_EQ(plugin->facebookDeviceIds, (std::vector<std::string>{"d1", "d2"}));
    // In the test plugin these two calls raise counters, so the test process carries on to check
    // them.
    NativeUtil::FinishApp();
    NativeUtil::ExitKillGameProcess();
    EXPECT_EQ(plugin->finishCount, 1);
    EXPECT_EQ(plugin->killCount, 1);
    // Order matters here: the answer is false until the agreement is set, and true afterwards.
    EXPECT_FALSE(NativeUtil::CheckOldUserPrivacyAgree());
    NativeUtil::SetNativeUserPrivacyAgree();
    EXPECT_TRUE(NativeUtil::CheckOldUserPrivacyAgree());
}

}  // namespace
