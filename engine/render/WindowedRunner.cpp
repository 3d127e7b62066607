#include "engine/render/WindowedRunner.h"

#include <SDL2/SDL.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <memory>

#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/input/SdlInput.h"
#include "engine/render/Font.h"
#include "engine/render/FramePacer.h"
#include "engine/render/GlContext.h"
#include "engine/render/GlRenderer.h"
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

// One run: the window, the renderer and the systems registered for it. Frame() runs one frame
// of the loop, Wait() sleeps out the rest of it (the desktop loop; in the browser the page's
// animation frames set the pace), Finish() takes the screenshot and removes the render system.
class WindowedRunner::Session {
public:
    explicit Session(const Options& options) : options_(options) {}

    // False (result().error set) when no window, context or renderer could be made.
    bool Open() {
        GlContext::Options co;
        co.width = options_.width;
        co.height = options_.height;
        co.title = options_.title;
        co.visible = !options_.offscreen;
        co.vsync = options_.vsync && options_.screenshotPath.empty();
        co.offscreen = options_.offscreen;
        context_ = GlContext::Create(co, &result_.error);
        if (!context_) return false;
        GlRenderer::Options ro;
        ro.msaaSamples =
            options_.msaaSamples;  // the same in the window and offscreen: screenshots show what a player sees
        ro.smoothEdges = options_.smoothEdges;
        renderer_ = GlRenderer::Create(*context_, ro, &result_.error);
        if (!renderer_) return false;
        std::fprintf(stderr, "renderer: %s%s\n", context_->description().c_str(),
                     context_->isOffscreen() ? " (offscreen)" : "");
        UpdateSizes(*context_, sdlInput_);
        if (!Engine::GetSystem<InputSystem>()) Engine::AddSystem(std::make_unique<InputSystem>(), InputSystem::kOrder);
        GlRenderer* gl = renderer_.get();
        renderSystem_ = Engine::AddSystem(std::make_unique<RenderSystem>(*renderer_, [gl] { gl->Present(); }),
                                          RenderSystem::kOrder);
        // A visible window runs at the display's pace with fixed steps; the offscreen path
        // (screenshots) runs flat out on real time, as before.
        paced_ = !context_->isOffscreen();
        last_ = SDL_GetPerformanceCounter();
        result_.reason = StopReason::Quit;
        return true;
    }

    // Runs one frame; false once the run is over (the reason is in result()).
    bool Frame() {
        const double cpuAtStart = ThreadCpuSeconds();
        waitingAway_ = false;
        if (options_.stop && options_.stop->load()) {
            result_.reason = StopReason::StopFlag;
            return false;
        }
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            if (e.type == SDL_QUIT) {
                Engine::Quit();
                closing_ = true;
            } else if (e.type == SDL_WINDOWEVENT) {
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                    case SDL_WINDOWEVENT_MINIMIZED: SetPaused(true); break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                    case SDL_WINDOWEVENT_RESTORED: SetPaused(false); break;
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                    case SDL_WINDOWEVENT_RESIZED: UpdateSizes(*context_, sdlInput_); break;
                    case SDL_WINDOWEVENT_CLOSE:
                        Engine::Quit();
                        closing_ = true;
                        break;
                    default: break;
                }
            } else if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_F11) {
                if (!e.key.repeat) ToggleFullscreen(context_->window());
            } else {
                sdlInput_.ProcessEvent(e);
            }
        }
        if (Engine::applicationPaused() && !closing_) {
            // The game stands still (as on a phone in the background) and says so; Wait() waits
            // for the window to come back instead of spinning.
            if (pausedOverlay_ == 0) pausedOverlay_ = renderSystem_->AddOverlay(DrawPausedOverlay, 1 << 20);
            renderSystem_->RenderNow();
            waitingAway_ = true;
            last_ = SDL_GetPerformanceCounter();  // the time away is not a frame
            return true;
        }
        if (pausedOverlay_ != 0) {
            renderSystem_->RemoveOverlay(pausedOverlay_);
            pausedOverlay_ = 0;
        }
        const Uint64 now = SDL_GetPerformanceCounter();
        double dt = static_cast<double>(now - last_) / freq_;
        if (options_.fixedDeltaTime > 0.0) dt = options_.fixedDeltaTime;
        else if (paced_) dt = pacer_.BeginFrame(static_cast<double>(now) / freq_);
        last_ = now;
        const bool goOn = Engine::Tick(dt);
        Time::SetFrameCpuTime(static_cast<float>(ThreadCpuSeconds() - cpuAtStart));
        ++result_.frames;  // the frame ran, even when it asked to quit
        if (!goOn) {
            result_.reason = StopReason::Quit;
            return false;
        }
        if (options_.frames >= 0 && result_.frames >= options_.frames) {
            result_.reason = StopReason::FrameLimit;
            return false;
        }
        return true;
    }

    // Sleeps out the rest of the frame; a minimised or unfocused window shows nothing, so it
    // waits longer (an event ends the wait early) instead of spinning a core.
    void Wait() {
        if (waitingAway_) {
            SDL_WaitEventTimeout(nullptr, 250);
            last_ = SDL_GetPerformanceCounter();
            return;
        }
        const bool idle = Engine::applicationPaused() ||
                          (SDL_GetWindowFlags(context_->window()) & SDL_WINDOW_MINIMIZED);
        if (!paced_ && !idle) return;
        const double wait = pacer_.WaitAfterFrame(static_cast<double>(SDL_GetPerformanceCounter()) / freq_, idle);
        if (idle) {
            SDL_WaitEventTimeout(nullptr, static_cast<int>(wait * 1000.0));
        } else if (wait > 0.001) {
            SDL_Delay(static_cast<Uint32>(wait * 1000.0));
        }
    }

    // The screenshot (when asked for) and the end of the run; returns the run's result.
    Result Finish() {
        if (!renderer_) return result_;
        if (!options_.screenshotPath.empty()) {
            std::string error;
            if (renderer_->CaptureToPng(options_.screenshotPath, &error)) {
                std::fprintf(stderr, "screenshot: %s (%d x %d) after %lld frames\n",
                             options_.screenshotPath.string().c_str(), renderer_->width(), renderer_->height(),
                             static_cast<long long>(result_.frames));
            } else {
                result_.reason = StopReason::Error;
                result_.error = "screenshot failed: " + error;
            }
        }
        if (renderSystem_) Engine::RemoveSystem(renderSystem_);  // it holds a reference to the renderer
        renderSystem_ = nullptr;
        return result_;
    }

private:
    Options options_;
    Result result_;
    std::unique_ptr<GlContext> context_;
    std::unique_ptr<GlRenderer> renderer_;
    SdlInput sdlInput_;
    RenderSystem* renderSystem_ = nullptr;
    bool paced_ = false;
    FramePacer pacer_;
    const double freq_ = static_cast<double>(SDL_GetPerformanceFrequency());
    Uint64 last_ = 0;
    int pausedOverlay_ = 0;
    bool closing_ = false;      // closed while paused: the next frame still runs and ends the loop
    bool waitingAway_ = false;  // the last frame found the window away
};

WindowedRunner::Result WindowedRunner::Run(const Options& options) {
    Session session(options);
    if (!session.Open()) return session.Finish();
    while (session.Frame()) session.Wait();
    return session.Finish();
}

#ifdef __EMSCRIPTEN__
void WindowedRunner::Start(const Options& options, std::function<void(const Result&)> onEnd) {
    struct Loop {
        Loop(const Options& o, std::function<void(const Result&)> e) : session(o), onEnd(std::move(e)) {}
        Session session;
        std::function<void(const Result&)> onEnd;
    };
    auto* loop = new Loop(options, std::move(onEnd));  // lives until the loop stops
    if (!loop->session.Open()) {
        const Result result = loop->session.Finish();
        auto end = std::move(loop->onEnd);
        delete loop;
        if (end) end(result);
        return;
    }
    // 0 fps: one frame per animation frame; no simulated infinite loop, so Start returns.
    emscripten_set_main_loop_arg(
        [](void* arg) {
            auto* l = static_cast<Loop*>(arg);
            if (l->session.Frame()) return;
            emscripten_cancel_main_loop();
            const Result result = l->session.Finish();
            auto end = std::move(l->onEnd);
            delete l;
            if (end) end(result);
        },
        loop, 0, 0);
}
#else
void WindowedRunner::Start(const Options& options, std::function<void(const Result&)> onEnd) {
    const Result result = Run(options);
    if (onEnd) onEnd(result);
}
#endif
