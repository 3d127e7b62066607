// A full headless frame of the game scene (logic, autoplay, physics steps, ground rebuild, sea)
// on the densest shipped level, played as `sinkhole --headless --autoplay` plays it: the built-in
// player steers, frames are 1/60 s of game time (five physics steps in six frames).
//
// Only frames of a level in play are timed: the level is loaded afresh (timing paused) when the
// player has cleared it or after kMaxFramesPerPlay frames, so the figure is the average frame of
// a play from the first tap to the last item, the same average `--frame-profile` reports for an
// autoplay of that level, and not that of a played-out playground where everything sleeps.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/kit/Kit.h"
#include "engine/kit/Settings.h"
#include "engine/services/Prefs.h"
#include "game/autoplay/AutoPlayer.h"
#include "game/flow/TapToPlayButton.h"
#include "game/levels/ContentLoader.h"
#include "game/scene/GameScene.h"

namespace {

constexpr double kFrameSeconds = 1.0 / 60.0;  // the headless runner's frame
constexpr int kMaxFramesPerPlay = 60 * 60;    // a play that takes longer is started again

int DensestLevel(const GameContent& content, std::size_t* items) {
    int densest = 1;
    *items = 0;
    for (int i = 0; i < content.levels.LevelsAmount(); ++i) {
        const std::size_t n = content.levels.Levels()[static_cast<std::size_t>(i)].Items().size();
        if (n > *items) {
            *items = n;
            densest = i + 1;
        }
    }
    return densest;
}

// Loads the game scene on `level` and runs it up to the player's first tap (the finger of the
// last play lifted first, so that the new player's press is a press).
void StartPlay(int level) {
    Input::InjectReleaseAll();
    KitSettings::CurrentLevel().Set(level);
    SceneManager::LoadScene(GameScene::kBuildIndex);
    const int before = AutoPlayer::stats().attempts;
    for (int i = 0; i < 600 && AutoPlayer::stats().attempts == before; ++i) Engine::Tick(kFrameSeconds);
}

void BM_GameFrameDensestLevel(benchmark::State& state) {
    Engine::ResetForTests();
    Kit::ResetForTests();
    Input::ResetForTests();
    Debug::SetConsoleEnabled(false);
    auto folder = std::filesystem::temp_directory_path() / "sinkhole-bench-frame";
    Prefs::Open(folder);
    ContentReport report;
    auto content = std::make_shared<GameContent>(
        LoadGameContent(std::filesystem::path(SINKHOLE_SOURCE_DIR) / "assets", report));
    std::size_t items = 0;
    const int densest = DensestLevel(*content, &items);
    Engine::AddSystem(std::make_unique<InputSystem>(), InputSystem::kOrder);
    // The player, and the start menu's press area it taps (the app's panels are not built here).
    GameScene::Register(content, [](Scene&) {
        GameObject::Create("AutoPlayer")->AddComponent<AutoPlayer>();
        GameObject::Create("TapToPlay")->AddComponent<TapToPlayButton>();
    });
    AutoPlayer::ResetStats();
    StartPlay(densest);

    int playFrames = 0, plays = 1;
    int cleared = AutoPlayer::stats().levelsCompleted;
    for (auto _ : state) {
        Engine::Tick(kFrameSeconds);
        if (AutoPlayer::stats().levelsCompleted != cleared || ++playFrames >= kMaxFramesPerPlay) {
            state.PauseTiming();
            StartPlay(densest);
            cleared = AutoPlayer::stats().levelsCompleted;
            playFrames = 0;
            ++plays;
            state.ResumeTiming();
        }
    }
    state.counters["level"] = densest;
    state.counters["items"] = static_cast<double>(items);
    state.counters["plays"] = plays;
    Engine::ResetForTests();
    Kit::ResetForTests();
    Prefs::Close();
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_GameFrameDensestLevel)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
