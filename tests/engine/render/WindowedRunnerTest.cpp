/*
 * Runs the frame loop offscreen and checks how a run ends: at a frame limit, by the game quitting,
 * or by a close event while the window has lost focus. Each run test creates its game objects
 * first and then hands Options to WindowedRunner::Run, which updates them until something stops it
 * and returns a reason and a frame count. Engine and Screen state is global, so the fixture resets
 * it around each test. Parsing of window sizes is tested apart, with no engine involved.
 */
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "engine/core/Behaviour.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Image.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "engine/render/WindowedRunner.h"

namespace {

TEST(WindowedRunner, ParsesWindowSizes) {
    struct Case {
        const char* text;
        bool ok;
        int w, h;
    };
    // 64 is accepted and 63 refused, which fixes the smallest side. The separator may be in either
    // case, while a sign, a trailing space or a letter inside a number refuses the whole text.
    const Case cases[] = {{"540x960", true, 540, 960}, {"1920X1080", true, 1920, 1080},
                          {"64x64", true, 64, 64},     {"63x100", false, 0, 0},
                          {"540", false, 0, 0},        {"x960", false, 0, 0},
                          {"540x", false, 0, 0},       {"5a0x960", false, 0, 0},
                          {"540x960 ", false, 0, 0},   {"9000x100", false, 0, 0},
                          {"-540x960", false, 0, 0}};
    // Refused rows expect 0 for both sides, so no half-parsed size may be left behind: "540x" must
    // not yield w = 540.
    for (const Case& c : cases) {
        int w = 0, h = 0;
        EXPECT_EQ(WindowedRunner::ParseSize(c.text, w, h), c.ok) << c.text;
        EXPECT_EQ(w, c.w) << c.text;
        EXPECT_EQ(h, c.h) << c.text;
    }
}

class Quitter : public Behaviour {
public:
    void Update() override {
        // Frames count from 1, so quitting at 2 gives the run of two frames that the test below
        // expects.
        if (Time::frameCount() >= 2) Engine::Quit();
    }
};

class WindowedRunnerRun : public ::testing::Test {
protected:
    void SetUp() override { Engine::ResetForTests(); }
    void TearDown() override {
        Engine::ResetForTests();
        // Run leaves Screen at the size of its options, so the size is put back for tests that
        // follow in the same process.
        Screen::SetSize(540, 960);
    }
};

TEST_F(WindowedRunnerRun, OffscreenScreenshotAfterFrames) {
    GameObject* cam = GameObject::Create("Camera");
    cam->transform()->SetPosition({0, 5, -5});
    cam->AddComponent<Camera>()->backgroundColor = Color(1, 0, 0, 1);
    WindowedRunner::Options o;
    o.width = 96;
    o.height = 160;
    o.offscreen = true;
    o.frames = 3;
    o.screenshotPath = std::filesystem::temp_directory_path() / "sinkhole_runner_shot.png";
    auto result = WindowedRunner::Run(o);
    // A failure before the first frame is taken as a machine without offscreen GL. A failure after
    // that still reaches the checks below.
    if (!result.ok() && result.frames == 0) GTEST_SKIP() << "no offscreen GL: " << result.error;
    EXPECT_EQ(result.reason, WindowedRunner::StopReason::FrameLimit) << result.error;
    EXPECT_EQ(result.frames, 3);
    EXPECT_EQ(Screen::width(), 96);
    EXPECT_EQ(Screen::height(), 160);
    std::ifstream in(o.screenshotPath, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Image img = Image::Decode(std::span<const char>(bytes));
    ASSERT_FALSE(img.empty()) << img.error();
    EXPECT_EQ(img.width(), 96);
    EXPECT_EQ(img.height(), 160);
    // Four bytes per pixel, red first: (80 * 96 + 48) * 4 = 30912 is the red byte at the centre.
    EXPECT_GT(img.pixels()[(80 * 96 + 48) * 4], 150);  // the red sky (with vignette/gradient)
    std::filesystem::remove(o.screenshotPath);
}

TEST_F(WindowedRunnerRun, StopsWhenTheGameQuits) {
    GameObject::Create("Quitter")->AddComponent<Quitter>();
    WindowedRunner::Options o;
    o.width = 64;
    o.height = 64;
    o.offscreen = true;
    auto result = WindowedRunner::Run(o);
    if (!result.ok() && result.frames == 0) GTEST_SKIP() << "no offscreen GL: " << result.error;
    EXPECT_EQ(result.reason, WindowedRunner::StopReason::Quit);
    EXPECT_EQ(result.frames, 2);
}

// On its third frame the window loses focus; a while later (real time, on another thread) it is
// closed.
class FocusThief : public Behaviour {
public:
    std::thread closer;
    void Update() override {
        // Equality lets this happen once. Assigning to closer while it holds a joinable thread
        // would terminate the program.
        if (Time::frameCount() != 3) return;
        SDL_Event lost{};
        lost.type = SDL_WINDOWEVENT;
        lost.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
        SDL_PushEvent(&lost);
        // The close has to come from another thread, because no Update runs during the pause.
        // Frames run by mistake in these 600 ms would push the count above 4.
        closer = std::thread([] {
            std::this_thread::sleep_for(std::chrono::milliseconds(600));
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
        });
    }
};

TEST_F(WindowedRunnerRun, NoFrameRunsWhileTheWindowIsAwayAndClosingThenStillEnds) {
    auto* thief = GameObject::Create("Thief")->AddComponent<FocusThief>();
    WindowedRunner::Options o;
    o.width = 64;
    o.height = 64;
    o.offscreen = true;
    auto result = WindowedRunner::Run(o);
    // Joined before the skip, which returns from the test. The thread is not joinable if the run
    // never reached frame 3.
    if (thief->closer.joinable()) thief->closer.join();
    if (!result.ok() && result.frames == 0) GTEST_SKIP() << "no offscreen GL: " << result.error;
    EXPECT_EQ(result.reason, WindowedRunner::StopReason::Quit);
    EXPECT_TRUE(Engine::applicationPaused());
    // Frames 1 to 3, then none while paused, then the one that ends the loop after the close.
    EXPECT_EQ(result.frames, 4);
}

}  // namespace
