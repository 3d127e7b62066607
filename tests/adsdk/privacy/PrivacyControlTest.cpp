// The start-up scene's controller with the real ad helper (scripted adapter) and a loading screen
// the test moves by hand: the document addresses, the layout by screen shape, the gate on the
// next scene (step 0, the end of the screen, bus code 11) and unregistering from the bus.
#include "adsdk/privacy/PrivacyControl.h"

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "adsdk/api/AdSdkConst.h"
#include "adsdk/core/EventBean.h"
#include "adsdk/privacy/PrivacyScene.h"
#include "adsdk/privacy/PrivacySettings.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Transform.h"
#include "engine/render/Screen.h"
#include "engine/services/Resources.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "tests/support/ads/HelperFixture.h"
#include "tests/support/ads/ScriptedLoadingPanel.h"

namespace HelperTesting {
namespace {

class PrivacyControlTest : public HelperFixture {
protected:
    void SetUp() override {
        HelperFixture::SetUp();
        ScriptedPanel::Register();
        Application::SetUrlLauncher([this](const std::string& url) {
            opened.push_back(url);
            return true;
        });
        WriteWorking(AdConfig{});
        settingsFile = dir / "privacy.json";
        std::ofstream(settingsFile)
            << R"({"privacy_policy_url":"https://docs.test/privacy","terms_url":"https://docs.test/terms"})";
        RegisterScenes();
    }
    void RegisterScenes() {
        SceneManager::RegisterScene(PrivacyScene::kBuildIndex, PrivacyScene::kName, [this](Scene& scene) {
            control = PrivacyScene::Build(scene, 1, true);
            control->settingsFile = settingsFile;
        });
        SceneManager::RegisterScene(1, "Next", [](Scene&) { GameObject::Create("NextSceneObject"); });
    }
    // A fresh start of the app on the start-up scene (the held-back load of the next scene
    // keeps any other scene load waiting, so each case starts from a new engine).
    void Restart() {
        Engine::ResetForTests();
        GameEventBus::ResetForTests();
        control = nullptr;
        ScriptedPanel::last = nullptr;
        RegisterScenes();
        SceneManager::LoadScene(PrivacyScene::kBuildIndex);
        Run(0.1);
    }
    void TearDown() override {
        Application::SetUrlLauncher({});
        Resources::ClearPrefabs();
        Screen::SetSize(540, 960);
        HelperFixture::TearDown();
    }
    // Loads the start-up scene and runs until the loading screen is up.
    void Open() {
        SceneManager::LoadScene(PrivacyScene::kBuildIndex);
        helper = AdAppHelper::Get();
        for (int i = 0; i < 600 && (ScriptedPanel::last == nullptr || !ScriptedPanel::last->onProgress); ++i) Frame();
        ASSERT_NE(ScriptedPanel::last, nullptr);
        CompleteStartup();
        Run(0.5);  // the background load has reached the held-back activation
    }
    static bool NextSceneActive() { return SceneManager::GetActiveScene().name() == "Next"; }

    std::filesystem::path settingsFile;
    PrivacyControl* control = nullptr;
    std::vector<std::string> opened;
};

TEST_F(PrivacyControlTest, TheNextSceneWaitsForTheEndOfTheLoadingScreen) {
    Open();
    ASSERT_NE(control->mPrivacyPanel, nullptr);
    EXPECT_FALSE(control->mPrivacyPanel->activeSelf());  // step 0 hid the panel
    ScriptedPanel::last->To(0.6f);
    Run(0.5);
    EXPECT_FALSE(NextSceneActive());
    ScriptedPanel::last->To(1.0f);  // the screen is done: step 1
    Run(0.1);
    EXPECT_TRUE(NextSceneActive());
}

TEST_F(PrivacyControlTest, BusCode11LetsTheNextSceneInAndTheControllerLeavesTheBus) {
    Debug::Capture log;
    Open();
    helper->mInTestMode = true;  // the controller's bus line is a test-mode line
    GameEventBus::Instance()->PostEvent(std::make_shared<EventBean>(AdSdkConst::EventCodeLoadingFinish - 1));
    Run(0.2);
    EXPECT_FALSE(NextSceneActive());  // other codes change nothing
    GameEventBus::Instance()->PostEvent(std::make_shared<EventBean>(AdSdkConst::EventCodeLoadingFinish));
    Run(0.2);
    EXPECT_TRUE(NextSceneActive());
    EXPECT_TRUE(log.Contains("EventCodeLoadingFinish------->"));

    // The controller is gone with its scene and no longer on the bus.
    log.Clear();
    GameEventBus::Instance()->PostEvent(std::make_shared<EventBean>(AdSdkConst::EventCodeLoadingFinish));
    Run(0.2);
    EXPECT_FALSE(log.Contains("EventCodeLoadingFinish------->"));
}

TEST_F(PrivacyControlTest, TheLayoutFollowsTheScreenShape) {
    struct Case {
        int width, height;
        const char* root;
    };
    for (const Case& c : {Case{540, 960, "portrait"}, Case{1920, 1080, "landScape"}}) {
        SCOPED_TRACE(c.root);
        Screen::SetSize(c.width, c.height);
        Restart();
        ASSERT_NE(control, nullptr);
        ASSERT_NE(control->root, nullptr);
        EXPECT_EQ(control->root->name(), c.root);
        EXPECT_TRUE(control->root->activeSelf());
        GameObject* other = control->root == control->portrait ? control->landScape : control->portrait;
        EXPECT_FALSE(other->activeSelf());
        ASSERT_NE(control->mPrivacyToggle, nullptr);
        ASSERT_NE(control->mTermToggle, nullptr);
        ASSERT_NE(control->mGText, nullptr);
        for (GameObject* found : {control->mPrivacyToggle->gameObject(), control->mTermToggle->gameObject(),
                                  control->mGText->gameObject()}) {
            EXPECT_TRUE(found->transform()->IsChildOf(control->root->transform()));
        }
        EXPECT_EQ(control->mPrivacyToggle->gameObject()->name(), "PrivacyPolicyToggle");
        EXPECT_EQ(control->mTermToggle->gameObject()->name(), "TermServiceToggle");
    }
}

TEST_F(PrivacyControlTest, TheLinksOpenTheSettingsAddressesOrTheBuiltInOnes) {
    struct Case {
        const char* name;
        const char* file;  // nullptr: no settings file
        std::string privacy, terms;
        int warnings;
    };
    const Case cases[] = {
        {"settings", R"({"privacy_policy_url":"https://docs.test/privacy","terms_url":"https://docs.test/terms"})",
         "https://docs.test/privacy", "https://docs.test/terms", 0},
        {"no file", nullptr, PrivacySettings::kBuiltInPrivacyPolicyUrl, PrivacySettings::kBuiltInTermsUrl, 1},
        {"no addresses", R"({"admob_test_devices":[]})", PrivacySettings::kBuiltInPrivacyPolicyUrl,
         PrivacySettings::kBuiltInTermsUrl, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(settingsFile);
        if (c.file) std::ofstream(settingsFile) << c.file;
        Debug::Capture log;
        Restart();
        int warnings = 0;
        for (const auto& line : log.lines()) {
            if (line.text.find("built-in address") != std::string::npos) ++warnings;
        }
        EXPECT_EQ(warnings, c.warnings);
        opened.clear();
        control->OpenPrivacy();
        control->OpenTerms();
        EXPECT_EQ(opened, (std::vector<std::string>{c.privacy, c.terms}));
    }
}

}  // namespace
}  // namespace HelperTesting
