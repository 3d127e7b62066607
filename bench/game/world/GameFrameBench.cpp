// A full headless frame of the game scene (logic, physics step, ground rebuild, sea) on the
// densest shipped level, with the hole being steered so the ground is rewritten every frame.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneManager.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/kit/Kit.h"
#include "engine/kit/Settings.h"
#include "engine/services/Prefs.h"
#include "game/flow/GameController.h"
#include "game/levels/ContentLoader.h"
#include "game/scene/GameScene.h"

namespace {

void BM_GameFrameDensestLevel(benchmark::State& state) {
    Engine::ResetForTests();
    Kit::ResetForTests();
    Debug::SetConsoleEnabled(false);
    auto folder = std::filesystem::temp_directory_path() / "sinkhole-bench-frame";
    Prefs::Open(folder);
    ContentReport report;
    auto content = std::make_shared<GameContent>(
        LoadGameContent(std::filesystem::path(SINKHOLE_SOURCE_DIR) / "assets", report));
    int densest = 1;
    std::size_t most = 0;
    for (int i = 0; i < content->levels.LevelsAmount(); ++i) {
        if (content->levels.Levels()[static_cast<std::size_t>(i)].Items().size() > most) {
            most = content->levels.Levels()[static_cast<std::size_t>(i)].Items().size();
            densest = i + 1;
        }
    }
    KitSettings::CurrentLevel().Set(densest);
    Engine::AddSystem(std::make_unique<InputSystem>(), InputSystem::kOrder);
    GameScene::Register(content);
    SceneManager::LoadScene(GameScene::kBuildIndex);
    for (int i = 0; i < 3; ++i) Engine::Tick(1.0 / 50.0);
    GameController::OnTapPerformed();
    // Steering back and forth keeps the ground rebuilding (the common case while playing).
    Input::InjectPointerDown(270, 200);
    float x = 270, dx = 2;
    Engine::Tick(1.0 / 50.0);
    for (auto _ : state) {
        x += dx;
        if (x > 400 || x < 140) dx = -dx;
        Input::InjectPointerMove(x, 200);
        Engine::Tick(1.0 / 50.0);  // one frame with exactly one physics step
    }
    state.counters["level"] = densest;
    state.counters["items"] = static_cast<double>(most);
    Engine::ResetForTests();
    Kit::ResetForTests();
    Prefs::Close();
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_GameFrameDensestLevel)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
