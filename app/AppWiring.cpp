#include "app/AppWiring.h"

#include <chrono>
#include <cstdio>
#include <memory>

#include <strings.h>

#include "adsdk/core/AdAppHelperPorts.h"
#include "adsdk/privacy/PrivacyScene.h"
#include "adsdk/testpanel/AdTestScene.h"
#include "app/NetworkWiring.h"
#include "app/PanelFinger.h"
#include "app/WindowAdPresenter.h"
#include "engine/core/Clock.h"
#include "engine/core/Engine.h"
#include "engine/core/EngineSystem.h"
#include "engine/core/FrameProfile.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/render/Screen.h"
#include "engine/services/Application.h"
#include "game/autoplay/AutoPlayer.h"
#include "game/flow/GameController.h"
#include "game/levels/ContentLoader.h"
#include "game/panels/GameAdWiring.h"
#include "game/panels/GamePanels.h"
#include "game/scene/GameScene.h"
#include "game/ui/GameScreens.h"
#include "platform/ads/AdProfile.h"
#include "platform/ads/Sandbox.h"
#include "platform/analytics/AnalyticsSdk.h"
#include "platform/analytics/FileAnalyticsBackend.h"
#include "platform/android/AndroidPlugin.h"
#include "platform/android/DesktopAndroidPlugin.h"
#include "platform/crash/CrashReporting.h"
#include "platform/crash/FileCrashBackend.h"

namespace {

// The sandbox network's frame hook: in stepped mode its events are raised here, and in both
// modes the ads package's main-thread queue is drained, before input and Update see the frame.
class AdsFrameSystem final : public EngineSystem {
public:
    static constexpr int kOrder = -95;  // before the UI event system (-90), after nothing else
    void BeginFrame() override { SandboxAds::Sandbox::OnFrame(); }
    void Shutdown() override { SandboxAds::Sandbox::Shutdown(); }
};

void WireClock(const AppOptions& options, bool steppedRun) {
    bool useVirtual = options.clock.empty() ? steppedRun : options.clock == "virtual";
    if (useVirtual) {
        Clock::Get().UseVirtual(std::chrono::system_clock::now());
    } else {
        Clock::Get().UseSystem();
    }
}

void WireAndroid(const AppOptions& options) {
    DesktopAndroidPlugin::Settings s;
    s.dataDir = options.dataDir;
    if (!options.externalStorage.empty()) s.externalDir = options.externalStorage;
    if (options.offline) s.networkAvailable = false;
    s.startFrom = options.startFrom;
    s.onFinish = [] { Engine::Quit(); };  // the quit panel's OK: a normal end, prefs saved
    AndroidPlugin::Set(std::make_unique<DesktopAndroidPlugin>(std::move(s)));
    if (options.offline) Application::SetInternetReachability(NetworkReachability::NotReachable);
}

void WireAds(const AppOptions& options, bool headless, bool offscreen) {
    SandboxAds::SandboxOptions so;
    so.mode = headless || offscreen ? SandboxAds::DeliveryMode::Stepped : SandboxAds::DeliveryMode::Threaded;
    so.profile = SandboxAds::AdProfile::LoadFileOrDefaults(AdsProfilePath(options));
    if (options.seed) so.seed = *options.seed;
    if (!headless) so.presenter = std::make_shared<WindowAdPresenter>(/*interactive=*/!offscreen);
    so.screen.widthPx = Screen::width();
    so.screen.heightPx = Screen::height();
    so.ledgerFile = options.adsLedger;
    SandboxAds::Sandbox::Start(std::move(so));
    Engine::AddSystem(std::make_unique<AdsFrameSystem>(), AdsFrameSystem::kOrder);
    VelomarkAds::AdAppHelperServices::Current() = VelomarkAds::AdAppHelperServices::Production();
}

}  // namespace

void WireBackends(const AppOptions& options, bool headless, bool offscreen) {
    WireClock(options, headless || offscreen);
    AnalyticsSdk::SetBackend(std::make_unique<FileAnalyticsBackend>(options.dataDir));
    CrashReporting::SetBackend(std::make_unique<FileCrashBackend>(options.dataDir));
    // The files are closed (and flushed) after the prefs are saved on the way out.
    Engine::AddShutdownHook([] {
        AnalyticsSdk::SetBackend(nullptr);
        CrashReporting::SetBackend(nullptr);
    });
    WireAndroid(options);
    WireAds(options, headless, offscreen);
    WireNetworkServices(options);  // config server, country lookup, remote config, push spool
    WireGameAds();
}

// The layers of a frame, by the type names of the behaviours and systems that run in them.
std::vector<FrameProfile::Rule> FrameLayers() {
    return {
        {"PhysicsWorld", "physics step"},
        {"VelomarkAds::", "ad layer"},
        {"SandboxAds::", "ad layer"},
        {"AdsFrameSystem", "ad layer"},
        {"GameEventBus", "ad layer"},
        {"MainAdsController", "ad layer"},
        {"UI::", "UI"},
        {"EventSystem", "UI"},
        {"UIController", "UI"},
        {"TapToPlayButton", "UI"},
        {"ConfettiBurst", "UI"},
        {"AnimationCalbackHandler", "UI"},
        {"DelayedObjectDisabler", "UI"},
        {"LoadingPanel", "UI"},
        {"AutoPlayer", "autoplay"},
        {"PanelFinger", "autoplay"},
        {"ChaosSystem", "autoplay"},
    };
}

void RegisterAppScenes(const AppOptions& options, std::shared_ptr<GameContent> content) {
    // The start-up scene already shows the loading screen, so its prefab must exist before then.
    RegisterLoadingPanelPrefab();
    VelomarkAds::PrivacyScene::Register(GameScene::kBuildIndex);
    // Developer screen, outside the game's flow: --scene adtest or the start menu's "Ads" button.
    VelomarkAds::AdTestScene::Register(GameScene::kName);
    SetDeveloperScene(VelomarkAds::AdTestScene::kName);
    GameScene::Register(std::move(content), [options](Scene&) {
        // Counted from the game scene on: the start-up scene's one-off work is not a frame's cost.
        if (options.frameProfile && !FrameProfile::enabled()) FrameProfile::Start(FrameLayers());
        BuildGamePanels(GameController::instance);
        if (!options.autoplay) return;
        auto* player = GameObject::Create("AutoPlayer")->AddComponent<AutoPlayer>();
        player->levelsToPlay = options.levels;
        // The real game-over screen and revive panel are up: the finger presses their buttons.
        player->standInForPanels = false;
        player->takeRevive = PanelFinger::ParseRevive(options.revive) != PanelFinger::Revive::Never;
        player->onLevelFinished = [](const AutoPlayer::LevelResult& r) {
            std::printf("level %d: %s, %.2f game s, %d items, %d obstacles\n", r.level,
                        r.completed ? "completed" : "lost", r.gameSeconds, r.items, r.obstacles);
            std::fflush(stdout);
        };
        auto* finger = GameObject::Create("PanelFinger")->AddComponent<PanelFinger>();
        finger->player = player;
        finger->revive = PanelFinger::ParseRevive(options.revive);
        finger->quitAfterSeconds = options.quitAfter;
        finger->obstacleAfterSeconds = static_cast<float>(options.obstacleAfter);
    });
}

int FirstSceneIndex(const AppOptions& options) {
    if (options.scene.empty()) return 0;
    for (const char* name : {VelomarkAds::PrivacyScene::kName, GameScene::kName, VelomarkAds::AdTestScene::kName}) {
        if (strcasecmp(name, options.scene.c_str()) == 0) return SceneManager::BuildIndexOf(name);
    }
    return -1;
}
