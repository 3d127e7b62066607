// A whole rendered frame of the game as a player sees it: the densest level's scene (both
// playgrounds, path, back sea, every item) with the screens over it, at 1080 × 1920 on the
// offscreen GL context (Mesa's software rasteriser on a machine without a GPU). Arg 0: the start
// menu with the progress strip; arg 1: the game-over panel with its countdown ring on top.
// Counters: GL draw calls of the frame (the budget is below 50) and 2D quads.

#include <filesystem>
#include <memory>

#include <benchmark/benchmark.h>

#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioSynth.h"
#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneManager.h"
#include "engine/input/InputSystem.h"
#include "engine/kit/Kit.h"
#include "engine/kit/Settings.h"
#include "engine/physics/Physics.h"
#include "engine/render/GlContext.h"
#include "engine/render/GlRenderer.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Screen.h"
#include "engine/services/Prefs.h"
#include "game/levels/ContentLoader.h"
#include "game/scene/GameScene.h"
#include "game/ui/GameScreens.h"
#include "game/ui/UIController.h"

namespace {

int DensestLevel(const GameContent& content) {
    int best = 1;
    std::size_t most = 0;
    for (int n = 1; n <= content.levels.LevelsAmount(); ++n) {
        const Level* level = content.levels.GetLevelByNumber(n);
        if (level && level->Items().size() > most) {
            most = level->Items().size();
            best = n;
        }
    }
    return best;
}

void BM_GameFrameWithScreens(benchmark::State& state) {
    GlContext::Options o;
    o.width = 1080;
    o.height = 1920;
    o.visible = false;
    o.vsync = false;
    o.offscreen = true;
    std::string error;
    auto ctx = GlContext::Create(o, &error);
    if (!ctx) {
        state.SkipWithError(("no GL context: " + error).c_str());
        return;
    }
    auto gl = GlRenderer::Create(*ctx, &error);
    if (!gl) {
        state.SkipWithError(error.c_str());
        return;
    }
    Engine::ResetForTests();
    Kit::ResetForTests();
    Physics::ResetForTests();
    Debug::SetConsoleEnabled(false);
    Screen::SetSize(1080, 1920);
    auto folder = std::filesystem::temp_directory_path() / "sinkhole-bench-ui";
    Prefs::Open(folder);
    SilentAudioDevice audio;
    AudioSynth::LoadDefaults(audio);
    Kit::Sound().SetDevice(&audio);
    ContentReport report;
    auto content = std::make_shared<GameContent>(
        LoadGameContent(std::filesystem::path(SINKHOLE_SOURCE_DIR) / "assets", report));
    int level = DensestLevel(*content);
    KitSettings::CurrentLevel().Set(level);
    Engine::AddSystem(std::make_unique<InputSystem>(), InputSystem::kOrder);
    Engine::AddSystem(std::make_unique<RenderSystem>(*gl), RenderSystem::kOrder);
    GameScene::Register(content);  // the game scene builds its screens
    SceneManager::LoadScene(GameScene::kBuildIndex);
    for (int i = 0; i < 3; ++i) Engine::Tick(1.0 / 60);
    if (state.range(0) == 1) UIController::ShowGameOverPanel(level);
    for (auto _ : state) {
        Engine::Tick(1.0 / 60);
        // Finish the GPU work inside the timed region (the software rasteriser is asynchronous).
        benchmark::DoNotOptimize(gl->ReadPixels().width());
    }
    state.counters["draw_calls"] = gl->stats().drawCalls;
    state.counters["quads_2d"] = gl->stats().quads2D;
    state.counters["level"] = level;
    Kit::Sound().SetDevice(nullptr);
    Kit::ResetForTests();
    Engine::ResetForTests();
    Prefs::Close();
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_GameFrameWithScreens)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
