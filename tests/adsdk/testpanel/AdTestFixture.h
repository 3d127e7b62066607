#pragma once

// The ad test screen on a fresh engine: the scene built with its widgets on a 1080 × 1920 screen
// (one reference unit is one pixel), injected pointer input, the real ad helper with the real
// adapter against the stepped sandbox on the manual clock.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "adsdk/cloud/FireRemoteConfig.h"
#include "adsdk/config/AdConfigSerializer.h"
#include "adsdk/core/AdAppHelper.h"
#include "adsdk/testpanel/AdTestPanel.h"
#include "adsdk/testpanel/AdTestScene.h"
#include "adsdk/testpanel/AdTestSettings.h"
#include "adsdk/utils/TimeUtil.h"
#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/SceneManager.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/render/NullRenderer.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Screen.h"
#include "engine/services/Prefs.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "platform/ads/AdProfile.h"
#include "platform/ads/HeadlessAdPresenter.h"
#include "platform/ads/Sandbox.h"
#include "platform/crash/CrashReporting.h"
#include "platform/crash/FileCrashBackend.h"
#include "platform/remoteconfig/RemoteConfig.h"
#include "tests/support/ads/HelperFixture.h"

namespace AdTestTesting {

using namespace VelomarkAds;

// Units starting "ok" fill after 100 ms, "none" never fill; full-screen ads play 2 s, watched to
// the end and closed 100 ms later, except on "skip" units, whose viewer closes after 0.5 s.
inline const char* kProfile = R"({"seed": 5,
  "init": {"latency_ms": 50, "adapters": [{"class_name": "sandbox.ads.MobileAds", "ready_rate": 1, "description": "ok", "latency_ms": 50}]},
  "defaults": {"fill_rate": 1, "latency_ms": 100, "ecpm": 3, "duration_s": 2, "currency": "USD",
               "errors": [{"code": 3, "message": "No fill.", "domain": "sandbox.ads"}],
               "adapters": {"sandbox.ads.SandboxAdapter": 1},
               "viewer": {"watch_to_end": 1, "click": 0, "close_delay_ms": 100}},
  "ad_units": {"none*": {"fill_rate": 0}, "skip*": {"viewer": {"watch_to_end": 0, "skip_after_s": 0.5}}}})";

// On top of the ad helper's fixture (fresh engine and bus, manual clock, temporary folders, test
// Android plug-in, recording analytics sink): the real adapter instead of the scripted one.
class AdTestFixture : public HelperTesting::HelperFixture {
protected:
    void SetUp() override {
        HelperFixture::SetUp();
        Input::ResetForTests();
        Screen::SetSize(1080, 1920);
        Engine::AddSystem(std::make_unique<InputSystem>(), InputSystem::kOrder);
        Engine::AddSystem(std::make_unique<RenderSystem>(renderer), RenderSystem::kOrder);
        CrashReporting::SetBackend(std::make_unique<MemoryCrashBackend>());
        savedTestDevices = AdAppHelper::mTestDevice;
        AdAppHelper::mTestDevice.clear();
        AdAppHelperServices::Current() = AdAppHelperServices::Production();
        AdAppHelperServices::Current().startConfigWorker = {};  // no configuration server here
        AdAppHelperServices::Current().initRemoteConfig = [] { FireRemoteConfig::Get()->InitializeRemoteConfig(); };
        RemoteConfig::RemoteConfigSdk::DefaultInstance().ResetForTests();
        // The packaged files the screen reads: remote-config defaults and its own settings.
        for (const char* file : {"resources/remote_config.xml", "settings/adtest.json"}) {
            std::filesystem::create_directories((dir / "assets" / file).parent_path());
            std::filesystem::copy_file(std::filesystem::path(SINKHOLE_SOURCE_DIR) / "assets" / file,
                                       dir / "assets" / file);
        }
    }
    void TearDown() override {
        // The engine's reset frees objects without OnDestroy: let the screen drop its push
        // subscription (FireCloudMsg lives for the process) the way a scene change would.
        if (panel != nullptr && FindObjectOfType<AdTestPanel>() == panel) {
            Object::Destroy(panel->gameObject());
            Engine::Tick(0.0);
        }
        SandboxAds::Sandbox::Shutdown();
        Input::ResetForTests();
        RemoteConfig::RemoteConfigSdk::DefaultInstance().ResetForTests();
        AdAppHelper::mTestDevice = savedTestDevices;
        CrashReporting::SetBackend(nullptr);
        HelperFixture::TearDown();
    }

    // Every format on, one ad unit each; nothing paced.
    static AdConfig Config(const std::string& prefix = "ok") {
        AdConfig c;
        auto open = [](auto& ctrl) {
            ctrl.emplace();
            ctrl->exe = 1;
            ctrl->admob = 1;
            ctrl->adRequestMinInterval = 0;
            // One ad unit per format, so one kept ad: a second slot would send the unit that is
            // on screen back to the network while it shows.
            ctrl->adMaxCacheCount = 1;
        };
        open(c.mNgsCtrl);
        open(c.mVideoCtrl);
        open(c.mBannerCtrl);
        open(c.mOpenAdsCtrl);
        open(c.mRewardFullCtrl);
        auto ids = [&](const char* format) {
            AdConfig::BaseAdIds b;
            b.pos1 = prefix + format + ",test";
            return b;
        };
        c.mAdmobPositionFullIds = ids("full");
        c.mAdmobPositionVideoIds = ids("video");
        c.mAdmobPositionBannerIds = ids("banner");
        c.mAdmobPositionOpenAdIds = ids("open");
        c.mAdmobPositionRewardFullAdIds = ids("rewardfull");
        return c;
    }

    // Sandbox, working configuration, the scene; then the first frames until the ad layer has
    // read its configuration (the shipped copy is asked for through a real file:// request).
    void Open(const AdConfig& config = Config(), AdTestSettings settings = {}, bool waitForAdLayer = true) {
        auto loaded = SandboxAds::AdProfile::Parse(kProfile, "test");
        ASSERT_TRUE(loaded.ok()) << loaded.problems.front();
        SandboxAds::SandboxOptions options;
        options.mode = SandboxAds::DeliveryMode::Stepped;
        options.profile = loaded.profile;
        options.presenter = presenter;
        SandboxAds::Sandbox::Start(options);
        ASSERT_TRUE(AdConfigSerializer::WriteFile(dir / "data/VelomarkAds/Data/android_config.json", config));

        if (settings.testDevices.empty()) settings.testDevices = {kDeviceA, kDeviceB};
        AdTestScene::Register();
        SceneManager::LoadScene(AdTestScene::kBuildIndex);
        Frame();  // builds and activates the scene
        panel = FindObjectOfType<AdTestPanel>();
        ASSERT_NE(panel, nullptr);
        panel->testDevices = settings.testDevices;
        panel->termsUrl = settings.termsUrl;
        panel->privacyUrl = settings.privacyUrl;
        Frame();  // Start: the set-up
        helper = AdAppHelper::Get();
        if (waitForAdLayer) CompleteStartup();
    }

    // One frame of 20 ms (one physics step): engine, then the ads frame hook, as the app does.
    void Frame() {
        Clock::Get().Advance(std::chrono::milliseconds(20));
        Engine::Tick(0.02);
        SandboxAds::Sandbox::OnFrame();
    }
    void Run(double seconds) {
        for (int i = 0; i < static_cast<int>(seconds / 0.02 + 0.5); ++i) Frame();
    }

    // A finger on the centre of the widget at `path` below the screen's panel object.
    void Tap(const std::string& path) { TapObject(GameObject::Find("AdTestCanvas/AdTestPanel/" + path), path); }
    // A finger on the centre of `go`: down, then up a frame later.
    void TapObject(GameObject* go, const std::string& what) {
        ASSERT_NE(go, nullptr) << what;
        const Rect2D r = go->GetComponent<UI::RectTransform>()->ScreenRect();
        Input::InjectPointerDown(r.x + r.width / 2, r.y + r.height / 2);
        Frame();
        Input::InjectPointerUp(r.x + r.width / 2, r.y + r.height / 2);
        Frame();
    }
    std::string Status() const { return panel->statusText ? panel->statusText->text : "<no status line>"; }

    static constexpr const char* kDeviceA = "0123456789ABCDEF0123456789ABCDEF";
    static constexpr const char* kDeviceB = "FEDCBA9876543210FEDCBA9876543210";

    NullRenderer renderer{1080, 1920};
    std::shared_ptr<SandboxAds::HeadlessAdPresenter> presenter = std::make_shared<SandboxAds::HeadlessAdPresenter>();
    std::map<int, std::vector<std::string>> savedTestDevices;
    AdTestPanel* panel = nullptr;
};

}  // namespace AdTestTesting
