#include "engine/render/WindowedRunner.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <charconv>
#include <ctime>
#include <cstdio>
#include <memory>

#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/input/SdlInput.h"
#include "engine/render/FramePacer.h"
#include "engine/render/GlContext.h"
#include "engine/render/GlRenderer.h"
#include "engine/render/Font.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Screen.h"

bool WindowedRunner::ParseSize(std::string_view text, int& width, int& height) {
    auto x = text.find_first_of("xX");
    if (x == std::string_view::npos) return false;
    int w = 0, h = 0;
    auto a = text.substr(0, x), b = text.substr(x + 1);
    auto ra = std::from_chars(a.data(), a.data() + a.size(), w);
    auto rb = std::from_chars(b.data(), b.data() + b.size(), h);
    if (ra.ec != std::errc() || ra.ptr != a.data() + a.size() || rb.ec != std::errc() || rb.ptr != b.data() + b.size())
        return false;
    if (w < 64 || h < 64 || w > 8192 || h > 8192) return false;
    width = w;
    height = h;
    return true;
}

namespace {
// CPU time of this thread: what a frame cost, without the time it waited for the display.
double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void UpdateSizes(GlContext& ctx, SdlInput& input) {
    int ww = 0, wh = 0, dw = 0, dh = 0;
    SDL_GetWindowSize(ctx.window(), &ww, &wh);
    ctx.DrawableSize(dw, dh);
    input.SetSizes(ww, wh, dw, dh);
    Screen::SetSize(dw, dh);
}

void SetPaused(bool paused) {
    if (paused == Engine::applicationPaused()) return;
    if (paused) Input::InjectReleaseAll();  // a drag must not stay held while we are away
    Engine::SetApplicationFocused(!paused);
    Engine::SetApplicationPaused(paused);
}

void ToggleFullscreen(SDL_Window* window) {
    const bool full = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

// Over the frozen game while the window is away: dimmed, with what to do.
void DrawPausedOverlay(Renderer& r) {
    const float w = static_cast<float>(r.width()), h = static_cast<float>(r.height());
    r.DrawRect({0, 0, w, h}, Color{0.05f, 0.06f, 0.14f, 0.55f});
    const float big = std::max(32.0f, h * 0.06f), small = std::max(16.0f, h * 0.024f);
    auto centred = [&r](std::string_view text, float y, float size, Color c) {
        Font* font = r.defaultFont();
        const float width = font ? font->MeasureText(text, size) : 0.0f;
        r.DrawText(text, {(static_cast<float>(r.width()) - width) * 0.5f, y}, size, c);
    };
    centred("PAUSED", h * 0.52f, big, Color::white());
    centred("Click the window to play on", h * 0.52f - big * 0.9f, small, Color{1, 1, 1, 0.85f});
}
}  // namespace

WindowedRunner::Result WindowedRunner::Run(const Options& options) {
    Result result;
    GlContext::Options co;
    co.width = options.width;
    co.height = options.height;
    co.title = options.title;
    co.visible = !options.offscreen;
    co.vsync = options.vsync && options.screenshotPath.empty();
    co.offscreen = options.offscreen;
    std::unique_ptr<GlContext> context = GlContext::Create(co, &result.error);
    if (!context) return result;
    GlRenderer::Options ro;
    ro.msaaSamples = options.msaaSamples;  // the same in the window and offscreen: screenshots show what a player sees
    std::unique_ptr<GlRenderer> renderer = GlRenderer::Create(*context, ro, &result.error);
    if (!renderer) return result;
    std::fprintf(stderr, "renderer: %s%s\n", context->description().c_str(), context->isOffscreen() ? " (offscreen)" : "");

    SdlInput sdlInput;
    UpdateSizes(*context, sdlInput);
    if (!Engine::GetSystem<InputSystem>()) Engine::AddSystem(std::make_unique<InputSystem>(), InputSystem::kOrder);
    GlRenderer* gl = renderer.get();
    RenderSystem* renderSystem =
        Engine::AddSystem(std::make_unique<RenderSystem>(*renderer, [gl] { gl->Present(); }), RenderSystem::kOrder);

    Uint64 last = SDL_GetPerformanceCounter();
    const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
    auto seconds = [freq] { return static_cast<double>(SDL_GetPerformanceCounter()) / freq; };
    // A visible window runs at the display's pace with fixed steps; the offscreen path (screenshots)
    // runs flat out on real time, as before.
    const bool paced = !context->isOffscreen();
    FramePacer pacer;
    result.reason = StopReason::Quit;
    int pausedOverlay = 0;
    bool closing = false;  // closed while paused: the next frame still runs and ends the loop
    for (;;) {
        const double cpuAtStart = ThreadCpuSeconds();
        if (options.stop && options.stop->load()) {
            result.reason = StopReason::StopFlag;
            break;
        }
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            if (e.type == SDL_QUIT) {
                Engine::Quit();
                closing = true;
            } else if (e.type == SDL_WINDOWEVENT) {
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                    case SDL_WINDOWEVENT_MINIMIZED: SetPaused(true); break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                    case SDL_WINDOWEVENT_RESTORED: SetPaused(false); break;
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                    case SDL_WINDOWEVENT_RESIZED: UpdateSizes(*context, sdlInput); break;
                    case SDL_WINDOWEVENT_CLOSE:
                        Engine::Quit();
                        closing = true;
                        break;
                    default: break;
                }
            } else if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_F11) {
                if (!e.key.repeat) ToggleFullscreen(context->window());
            } else {
                sdlInput.ProcessEvent(e);
            }
        }
        if (Engine::applicationPaused() && !closing) {
            // The game stands still (as on a phone in the background) and says so; the loop
            // waits for the window to come back instead of spinning.
            if (pausedOverlay == 0) pausedOverlay = renderSystem->AddOverlay(DrawPausedOverlay, 1 << 20);
            renderSystem->RenderNow();
            SDL_WaitEventTimeout(nullptr, 250);
            last = SDL_GetPerformanceCounter();  // the time away is not a frame
            continue;
        }
        if (pausedOverlay != 0) {
            renderSystem->RemoveOverlay(pausedOverlay);
            pausedOverlay = 0;
        }
        Uint64 now = SDL_GetPerformanceCounter();
        double dt = static_cast<double>(now - last) / freq;
        if (options.fixedDeltaTime > 0.0)
            dt = options.fixedDeltaTime;
        else if (paced)
            dt = pacer.BeginFrame(static_cast<double>(now) / freq);
        last = now;
        const bool goOn = Engine::Tick(dt);
        Time::SetFrameCpuTime(static_cast<float>(ThreadCpuSeconds() - cpuAtStart));
        ++result.frames;  // the frame ran, even when it asked to quit
        if (!goOn) {
            result.reason = StopReason::Quit;
            break;
        }
        if (options.frames >= 0 && result.frames >= options.frames) {
            result.reason = StopReason::FrameLimit;
            break;
        }
        // Sleep out the rest of the frame; a minimised or unfocused window shows nothing, so it
        // waits longer (an event ends the wait early) instead of spinning a core.
        const bool idle = Engine::applicationPaused() || (SDL_GetWindowFlags(context->window()) & SDL_WINDOW_MINIMIZED);
        if (paced || idle) {
            const double wait = pacer.WaitAfterFrame(seconds(), idle);
            if (idle) {
                SDL_WaitEventTimeout(nullptr, static_cast<int>(wait * 1000.0));
            } else if (wait > 0.001) {
                SDL_Delay(static_cast<Uint32>(wait * 1000.0));
            }
        }
    }
    if (!options.screenshotPath.empty()) {
        std::string error;
        if (renderer->CaptureToPng(options.screenshotPath, &error)) {
            std::fprintf(stderr, "screenshot: %s (%d x %d) after %lld frames\n", options.screenshotPath.string().c_str(),
                         renderer->width(), renderer->height(), static_cast<long long>(result.frames));
        } else {
            result.reason = StopReason::Error;
            result.error = "screenshot failed: " + error;
        }
    }
    Engine::RemoveSystem(renderSystem);  // it holds a reference to the renderer freed below
    return result;
}
