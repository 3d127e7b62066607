/*
 * Builds the window and its GL context in one pass: pick a video driver, start SDL's video
 * subsystem, then try each context kind in turn until a window and context both succeed. The
 * object is made right after the subsystem starts, so from then on its destructor undoes whatever
 * was reached, on failure as well as at normal shutdown. The other methods use the window and the
 * current context, so they need an object that Create returned.
 */
#include "engine/render/GlContext.h"

#include <SDL2/SDL.h>
#include "engine/render/GlApi.h"
#include "engine/render/WindowedRunner.h"

#include <cstdlib>

namespace {
// The browser always has its display: the page's canvas.
bool NoDisplay() {
#ifdef __EMSCRIPTEN__
    return false;
#else
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    // A variable set to an empty string counts as unset, so DISPLAY="" with no WAYLAND_DISPLAY
    // means no display.
    return (!x || !*x) && (!w || !*w);
#endif
}
}  // namespace

bool WindowedRunner::DisplayAvailable() { return !NoDisplay(); }

std::unique_ptr<GlContext> GlContext::Create(const Options& options, std::string* error) {
    const char* chosen = std::getenv("SDL_VIDEODRIVER");
    // An explicit offscreen request overrides even a driver named in the environment; the fallback
    // for a missing display applies only when none is named there.
    if (options.offscreen || ((!chosen || !*chosen) && NoDisplay()))
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen",
                                options.offscreen ? SDL_HINT_OVERRIDE : SDL_HINT_NORMAL);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (error) *error = std::string("SDL video init failed: ") + SDL_GetError();
        return nullptr;
    }
    auto ctx = std::make_unique<GlContext>(Key{});
    const char* driver = SDL_GetCurrentVideoDriver();
    // Asks SDL which driver actually started, since the user's own choice may also be the
    // offscreen one.
    ctx->offscreen_ = driver && std::string(driver) == "offscreen";

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    flags |= options.visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
    if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;

    // Desktop GL 3.3 core first, then GLES 3.0 (phones, some ARM desktops).
    struct Attempt {
        int profile, major, minor;
        bool gles;
    };
#ifdef __EMSCRIPTEN__
    // The browser: OpenGL ES 3.0 is WebGL2, the only context asked for.
    const Attempt attempts[] = {{SDL_GL_CONTEXT_PROFILE_ES, 3, 0, true}};
#else
    const Attempt attempts[] = {{SDL_GL_CONTEXT_PROFILE_CORE, 3, 3, false}, {SDL_GL_CONTEXT_PROFILE_ES, 3, 0, true}};
#endif
    // SINKHOLE_GLES=1 skips desktop GL, so the OpenGL ES shader path (phones, the browser) can be
    // checked on a desktop.
    const char* forceGles = std::getenv("SINKHOLE_GLES");
    // Only the exact value 1 counts; "0" or "true" still tries desktop GL first.
    const bool onlyGles = forceGles && std::string(forceGles) == "1";
    std::string lastError;
    for (const Attempt& a : attempts) {
        if (onlyGles && !a.gles) continue;
        // Attributes must be set before the window is created, because they shape its pixel
        // format. The reset keeps a failed attempt's settings out of the next.
        SDL_GL_ResetAttributes();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, a.profile);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, a.major);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, a.minor);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
        SDL_Window* window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                              options.width, options.height, flags);
        if (!window) {
            lastError = SDL_GetError();
            continue;
        }
        SDL_GLContext context = SDL_GL_CreateContext(window);
        if (!context) {
            lastError = SDL_GetError();
            // The next attempt needs a window made with its own attributes, so this one goes.
            SDL_DestroyWindow(window);
            continue;
        }
        // Handles are stored only on success, so the destructor never sees a window already
        // destroyed above.
        ctx->window_ = window;
        ctx->context_ = context;
        ctx->gles_ = a.gles;
        // Acts on the current context, which SDL_GL_CreateContext has just made current.
        SDL_GL_SetSwapInterval(options.vsync ? 1 : 0);
        return ctx;
    }
    if (error) *error = "no OpenGL 3.3 core or OpenGL ES 3.0 context could be made: " + lastError;
    return nullptr;  // ctx's destructor releases the video subsystem
}

GlContext::~GlContext() {
    // The context goes before its window, and both before the subsystem.
    if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void GlContext::DrawableSize(int& width, int& height) const { SDL_GL_GetDrawableSize(window_, &width, &height); }

void GlContext::SwapBuffers() { SDL_GL_SwapWindow(window_); }

std::string GlContext::description() const {
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    return std::string(version ? version : "?") + " | " + (renderer ? renderer : "?");
}
