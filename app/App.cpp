#include "app/App.h"
#include "app/AppWiring.h"
#include "app/Chaos.h"
#include "app/GraphicsSettings.h"
#include "app/HostPage.h"
#include "app/PanelFinger.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioSynth.h"
#include "engine/audio/SdlAudioDevice.h"
#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/core/FrameProfile.h"
#include "engine/core/HeadlessRunner.h"
#include "engine/core/Random.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/input/InputSystem.h"
#include "engine/kit/Kit.h"
#include "engine/kit/Settings.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/WindowedRunner.h"
#include "engine/services/Application.h"
#include "engine/services/Prefs.h"
#include "game/autoplay/AutoPlayer.h"
#include "game/flow/GameController.h"
#include "game/levels/ContentLoader.h"
#include "game/scene/GameScene.h"
#include "game/ui/GameScreens.h"

#include <chrono>
#include <memory>

namespace {
// Set from the signal handler (lock-free atomic: async-signal-safe); the runner checks it.
std::atomic<bool> g_stop{false};

extern "C" void OnStopSignal(int) {
    g_stop.store(true, std::memory_order_relaxed);
    Engine::RequestStopFromSignal();
}

void InstallStopSignals() {
    struct sigaction sa {};
    sa.sa_handler = OnStopSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no SA_RESTART: blocking calls return so the loop sees the flag
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

// Sounds: synthesised clips, played through SDL in a visible window when a device opens (in
// the browser the page lets it start at the first gesture), else on a silent device.
void WireSound(bool silent) {
    static SilentAudioDevice silentAudio;
    static std::unique_ptr<SdlAudioDevice> sdlAudio;
    AudioDevice* device = &silentAudio;
    if (!silent) {
        std::string error;
        sdlAudio = SdlAudioDevice::Open(&error);
        if (sdlAudio) {
            device = sdlAudio.get();
        } else {
            std::fprintf(stderr, "sinkhole: no sound (%s)\n", error.c_str());
        }
    }
    AudioSynth::LoadDefaults(*device);
    Kit::Sound().SetDevice(device);
}

// Why `folder` cannot hold the run's files, or "" when it can: it is created when missing and
// a file is written to it and removed again, so a path through a file, a read-only folder or a
// full disk is found before the first save is lost.
std::string UnusableDataDir(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return "cannot create it: " + ec.message();
    if (!std::filesystem::is_directory(folder, ec)) return "it is not a folder";
    const std::filesystem::path probe = folder / (".sinkhole-write-test-" + std::to_string(::getpid()));
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return std::string("cannot write in it: ") + std::strerror(errno);
    const bool written = ::write(fd, "x", 1) == 1;
    const std::string why = written ? "" : std::string("cannot write in it: ") + std::strerror(errno);
    ::close(fd);
    std::filesystem::remove(probe, ec);
    return why;
}

void PrintFrameProfile() {
    const std::int64_t frames = FrameProfile::frames();
    const std::vector<FrameProfile::Row> rows = FrameProfile::Rows();
    double total = 0.0;
    for (const auto& row : rows) total += row.seconds;
    std::printf("frame-profile: frames=%lld us_per_frame=%.2f\n", static_cast<long long>(frames),
                frames > 0 ? total * 1e6 / static_cast<double>(frames) : 0.0);
    for (const auto& row : rows) {
        std::printf("frame-profile: layer=\"%s\" us_per_frame=%.2f share=%.1f%%\n", row.layer.c_str(),
                    frames > 0 ? row.seconds * 1e6 / static_cast<double>(frames) : 0.0,
                    total > 0 ? 100.0 * row.seconds / total : 0.0);
    }
}

const char* ReasonName(HeadlessRunner::StopReason r) {
    switch (r) {
        case HeadlessRunner::StopReason::FrameLimit: return "frame limit";
        case HeadlessRunner::StopReason::GameTimeLimit: return "game-time limit";
        case HeadlessRunner::StopReason::Quit: return "quit";
        case HeadlessRunner::StopReason::StopFlag: return "stop signal";
    }
    return "?";
}
}  // namespace

int RunApp(const AppOptions& options) {
    InstallStopSignals();

    if (const std::string why = UnusableDataDir(options.dataDir); !why.empty()) {
        std::fprintf(stderr, "sinkhole: --data-dir %s: %s; nothing could be saved there\n", options.dataDir.c_str(),
                     why.c_str());
        return 2;
    }

    Application::SetPersistentDataPath(options.dataDir);
    Prefs::Open(options.dataDir);
    // Everything that must reach the disk on the way out (after OnApplicationQuit/OnDestroy).
    Engine::AddShutdownHook([] { Prefs::Save(); });
    if (options.seed) Random::InitState(*options.seed);
    if (options.startLevel > 0) KitSettings::CurrentLevel().Set(options.startLevel);
    if (options.shadows) GraphicsSettings::Shadows().Set(*options.shadows);
    if (options.msaa) GraphicsSettings::Multisampling().Set(*options.msaa);
    RenderSettings::shadows = GraphicsSettings::Shadows().Get();

    ContentReport report;
    auto content = std::make_shared<GameContent>(LoadGameContent(Application::streamingAssetsPath(), report));
    if (report.HasErrors()) std::fprintf(stderr, "sinkhole: content problems:\n%s\n", report.ToString().c_str());
    if (content->levels.LevelsAmount() == 0) {
        std::fprintf(stderr, "sinkhole: no levels found under %s\n", Application::streamingAssetsPath().c_str());
        return 1;
    }

    if (options.autoplay) AutoPlayer::ResetStats();
    RegisterAppScenes(options, content);
    const int firstScene = FirstSceneIndex(options);
    if (firstScene < 0) {
        std::fprintf(stderr, "sinkhole: --scene: no scene named '%s' (privacy, game or adtest)\n",
                     options.scene.c_str());
        return 2;
    }
    {
        ChaosOptions chaos = options.chaos;
        if (!chaos.seedSet && options.seed) chaos.seed = *options.seed;
        StartChaos(chaos, options.dataDir, options.autoplay);
    }

    bool headless = options.headless || !WindowedRunner::DisplayAvailable();
    if (!options.headless && headless) std::printf("sinkhole: no display found, running headless\n");
    // A screenshot needs the renderer: headless runs draw through SDL's offscreen driver.
    bool offscreen = headless && !options.screenshot.empty();
    if (offscreen) headless = false;
    WireSound(headless || offscreen);
    WireBackends(options, headless, offscreen);
    WireHostPage();
    // The start-up scene (build index 0) starts the ad layer and hands over to the game.
    SceneManager::LoadScene(firstScene);
    std::fflush(stdout);

    const auto wallStart = std::chrono::steady_clock::now();
    // What follows the loop: shutdown and the run's summary lines. Returns the exit status.
    auto finish = [options, wallStart](std::int64_t frames, const std::string& stopReason) {
        const double wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        const double gameSeconds = Time::timeAsDouble();
        if (options.frameProfile) {
            FrameProfile::Stop();
            PrintFrameProfile();
        }
        Engine::Shutdown();
        std::printf("sinkhole: stopped after %lld frames (%s), %.2f s of game time\n", static_cast<long long>(frames),
                    stopReason.c_str(), gameSeconds);
        if (options.autoplay) {
            const AutoPlayer::Stats& st = AutoPlayer::stats();
            std::printf(
                "summary: levels=%d attempts=%d revives=%d obstacles=%d items=%d frames=%lld game_seconds=%.2f "
                "wall_seconds=%.3f speedup=%.1f\n",
                st.levelsCompleted, st.attempts, st.revives, st.obstaclesAbsorbed, st.itemsAbsorbed,
                static_cast<long long>(frames), gameSeconds, wallSeconds,
                wallSeconds > 0 ? gameSeconds / wallSeconds : 0.0);
        }
        {
            const GameController::SessionCounts& session = GameController::Session();
            std::printf("session: plays_started=%d items_absorbed=%d obstacles_absorbed=%d\n", session.playsStarted,
                        session.itemsAbsorbed, session.obstaclesAbsorbed);
        }
        if (options.autoplay) {
            std::printf("panels: revive_offers=%d revives_taken=%d revives_granted=%d\n", PanelFinger::revivesOffered,
                        PanelFinger::revivesTaken, PanelFinger::revivesGranted);
        }
        std::fflush(stdout);
        PrintRssLine("end");
        PrintSoakReport();
        if (options.autoplay && options.levels > 0 && AutoPlayer::stats().levelsCompleted < options.levels) return 3;
        return 0;
    };
    if (headless) {
        Engine::AddSystem(std::make_unique<InputSystem>(), InputSystem::kOrder);
        HeadlessRunner::Options run;
        run.maxFrames = options.frames;
        run.maxGameSeconds = options.maxSeconds;
        run.stop = &g_stop;
        // Flushed at once: scripts that drive the binary wait for this line before signalling.
        std::printf("sinkhole: headless run started\n");
        std::fflush(stdout);
        HeadlessRunner::Result result = HeadlessRunner::Run(run);
        return finish(result.frames, ReasonName(result.reason));
    }
    WindowedRunner::Options run;
    run.frames = options.frames;
    run.width = options.windowWidth;
    run.height = options.windowHeight;
    run.screenshotPath = options.screenshot;
    run.offscreen = offscreen;
    run.msaaSamples = std::max(0, GraphicsSettings::Multisampling().Get());
    if (offscreen) run.fixedDeltaTime = 1.0 / 60.0;  // the same moment of play on every machine
    run.stop = &g_stop;
    // The desktop runs the loop inside Start; the browser returns at once and finishes later.
    auto status = std::make_shared<int>(0);
    WindowedRunner::Start(run, [status, finish](const WindowedRunner::Result& result) {
        if (!result.ok()) std::fprintf(stderr, "sinkhole: %s\n", result.error.c_str());
        *status = finish(result.frames, result.ok() ? "window" : result.error);
    });
    return *status;
}
