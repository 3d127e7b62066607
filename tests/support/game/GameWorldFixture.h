/*
 * Builds the game world for a test and steps it by hand. SetUp resets the global engine, kit and
 * input state, then opens preferences, connects a recording audio device and loads the content.
 * LoadGame stores a level and loads the scene, after which Frames or Seconds advance it and
 * SoundsOf counts what was played. TearDown disconnects the device before the fixture that owns it
 * goes away.
 */
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioSynth.h"
#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneManager.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/kit/Kit.h"
#include "engine/kit/Settings.h"
#include "engine/physics/LayerMask.h"
#include "engine/physics/Physics.h"
#include "engine/render/Screen.h"
#include "engine/services/Prefs.h"
#include "game/flow/GameController.h"
#include "game/levels/ContentLoader.h"
#include "game/scene/GameScene.h"
#include "game/state/GameHooks.h"

// The whole game scene from the shipped content, on a fresh engine, prefs in a temp folder and
// a silent audio device that records every sound. Frames advance by a fixed 1/60 s.
class GameWorldFixture : public ::testing::Test {
protected:
    static constexpr double kDt = 1.0 / 60.0;

    void SetUp() override {
        Engine::ResetForTests();
        Kit::ResetForTests();
        Input::ResetForTests();
        Physics::ResetForTests();
        LayerMask::ResetForTests();
        ResetGameHooks();
        Debug::SetConsoleEnabled(false);
        Screen::SetSize(540, 960);
        folder_ = std::filesystem::temp_directory_path() /
                  ("sinkhole-world-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(folder_);
        Prefs::Open(folder_);
        audio_ = std::make_unique<SilentAudioDevice>();
        AudioSynth::LoadDefaults(*audio_);
        Kit::Sound().SetDevice(audio_.get());
        Engine::AddSystem(std::make_unique<InputSystem>(), InputSystem::kOrder);
        ContentReport report;
        content_ = std::make_shared<GameContent>(
            LoadGameContent(std::filesystem::path(SINKHOLE_SOURCE_DIR) / "assets", report));
        // A wrong level count stops SetUp here and prints the loading report, so missing content
        // shows up before a test runs on it.
        ASSERT_EQ(content_->levels.LevelsAmount(), 48) << report.ToString();
    }

    void TearDown() override {
        // The kit was given a plain pointer to audio_, so it is cleared before the kit is reset
        // and the device destroyed.
        Kit::Sound().SetDevice(nullptr);
        Kit::ResetForTests();
        Engine::ResetForTests();
        ResetGameHooks();
        Prefs::Close();
        std::filesystem::remove_all(folder_);
    }

    // Loads the game scene (its first frame starts the stored level).
    void LoadGame(int level = 1) {
        // The level is stored and the scene registered before loading, because the scene reads the
        // stored level on its first frame.
        KitSettings::CurrentLevel().Set(level);
        GameScene::Register(content_);
        SceneManager::LoadScene(GameScene::kBuildIndex);
        Frames(2);
        ASSERT_NE(GameController::instance, nullptr);
    }

    static void Frames(int n) {
        for (int i = 0; i < n; ++i) Engine::Tick(kDt);
    }
    // Rounds to the nearest frame, so Seconds(0.5) runs 30 ticks.
    static void Seconds(double s) { Frames(static_cast<int>(s / kDt + 0.5)); }

    // Counts plays since the device was made in SetUp, matching the whole clip name.
    int SoundsOf(const std::string& clip) const {
        int n = 0;
        for (const auto& p : audio_->plays()) n += p.clip == clip;
        return n;
    }

    std::filesystem::path folder_;
    std::unique_ptr<SilentAudioDevice> audio_;
    std::shared_ptr<GameContent> content_;
};
