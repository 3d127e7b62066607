#include "app/App.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/core/HeadlessRunner.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/services/Application.h"
#include "engine/services/Prefs.h"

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

bool HasDisplay() {
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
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

    Application::SetPersistentDataPath(options.dataDir);
    Prefs::Open(options.dataDir);
    // Everything that must reach the disk on the way out (after OnApplicationQuit/OnDestroy).
    Engine::AddShutdownHook([] { Prefs::Save(); });
    if (options.seed) Random::InitState(*options.seed);

    bool headless = options.headless || !HasDisplay();
    if (!options.headless && headless) std::printf("sinkhole: no display found, running headless\n");
    if (!headless) std::printf("sinkhole: no window backend wired in yet, running headless\n");
    std::printf("sinkhole: headless run of the empty engine loop (the game is not wired in yet)\n");
    std::fflush(stdout);

    HeadlessRunner::Options run;
    run.maxFrames = options.frames;
    run.maxGameSeconds = options.maxSeconds;
    run.stop = &g_stop;
    HeadlessRunner::Result result = HeadlessRunner::Run(run);

    Engine::Shutdown();
    std::printf("sinkhole: stopped after %lld frames (%s), %.2f s of game time\n",
                static_cast<long long>(result.frames), ReasonName(result.reason), Time::timeAsDouble());
    return 0;
}
