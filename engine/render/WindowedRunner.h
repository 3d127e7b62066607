#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

// Runs the frame loop in an SDL window with an OpenGL renderer, paced by FramePacer (60 Hz, fixed
// steps of game time, sleeping instead of spinning; the offscreen path runs on real dt), SDL events
// into Input, focus loss or minimising -> Engine::SetApplicationPaused(true) (and touches
// cancelled), focus regained -> SetApplicationPaused(false), closing the window -> Engine::Quit().
// While paused no frame runs (the game stands still, as a phone app in the background): the
// frozen picture is redrawn a few times a second under "PAUSED". F11 toggles fullscreen; a
// resize updates Screen, whose size the canvases and the camera follow. Each frame's
// main-thread CPU time goes to Time::SetFrameCpuTime. Registers a RenderSystem (and an
// InputSystem unless one exists) for the run and removes the
// render system again before returning. With `offscreen` (or no display at all) it renders with
// SDL's offscreen driver, so `--screenshot FILE --frames N` works in CI without an X server.
// Does not call Engine::Shutdown (the caller decides when the run is over). Main thread only.
// In the browser the window is the page's canvas and the context WebGL2.
class WindowedRunner {
public:
    struct Options {
        int width = 540;  // window size; portrait by default, any size works
        int height = 960;
        std::string title = "Sinkhole";
        std::filesystem::path screenshotPath;  // empty: no screenshot
        std::int64_t frames =
            -1;                  // stop after this many frames (the screenshot is taken after the last); < 0: no limit
        bool offscreen = false;  // force the offscreen driver (no window shown)
        bool vsync = true;
        double fixedDeltaTime = 0.0;              // > 0: every frame advances by this instead of the real time
        int msaaSamples = 0;                      // multisampling, in the window and offscreen alike (0: none)
        bool smoothEdges = true;                  // without multisampling: the renderer's edge filter
        const std::atomic<bool>* stop = nullptr;  // stop when it becomes true (SIGINT handler)
    };
    enum class StopReason { FrameLimit, Quit, StopFlag, Error };
    struct Result {
        StopReason reason = StopReason::Error;
        std::int64_t frames = 0;
        std::string error;  // why the window, context or screenshot failed
        bool ok() const { return reason != StopReason::Error; }
    };

    // Runs the loop to its end. Not in the browser, where the page drives the frames: use Start.
    static Result Run(const Options& options);

    // Runs the loop and hands its result to onEnd once it is over. On the desktop: Run, then
    // onEnd, before Start returns. In the browser the page calls one frame per animation frame,
    // so Start returns at once and onEnd runs when the loop stops (quit, frame limit).
    static void Start(const Options& options, std::function<void(const Result&)> onEnd);

    // Whether a visible window can be opened: a display (DISPLAY or WAYLAND_DISPLAY) on the
    // desktop; always in the browser (the page's canvas).
    static bool DisplayAvailable();

    // Parses "WxH" (e.g. "540x960"), each side 64..8192. False (sizes untouched) otherwise.
    static bool ParseSize(std::string_view text, int& width, int& height);

private:
    class Session;
};
