#pragma once

#include <memory>
#include <string>

struct SDL_Window;

// An SDL window with an OpenGL context made current on the calling (main) thread: desktop GL
// 3.3 core where available, else OpenGL ES 3.0 (SINKHOLE_GLES=1 in the environment: ES only). With no display (neither
// DISPLAY nor WAYLAND_DISPLAY set, and SDL_VIDEODRIVER not chosen by the user), SDL's offscreen driver is used, which
// gives an EGL context on Mesa's software rasteriser, so screenshots and GL tests need no X server. Owns the window and
// the context; initialises SDL's video subsystem and releases it.
class GlContext {
public:
    struct Options {
        int width = 540;  // window size in screen coordinates
        int height = 960;
        std::string title = "Sinkhole";
        bool visible = true;  // false: a hidden window (still has a default framebuffer)
        bool resizable = true;
        bool vsync = true;
        bool offscreen = false;  // force SDL's offscreen driver even when a display exists
    };

    class Key {  // lets only Create construct one (through make_unique)
        friend class GlContext;
        Key() = default;
    };
    explicit GlContext(Key) {}

    // Null with *error set when no window or context can be made.
    static std::unique_ptr<GlContext> Create(const Options& options, std::string* error = nullptr);
    ~GlContext();
    GlContext(const GlContext&) = delete;
    GlContext& operator=(const GlContext&) = delete;

    SDL_Window* window() const { return window_; }
    // True for an OpenGL ES context (shaders then use "#version 300 es").
    bool isGles() const { return gles_; }
    // True when running on SDL's offscreen driver (no visible window).
    bool isOffscreen() const { return offscreen_; }
    // Size of the default framebuffer in pixels (differs from the window size on HiDPI).
    void DrawableSize(int& width, int& height) const;
    void SwapBuffers();
    // "4.5 (Core Profile) Mesa ... | llvmpipe ..." for logs.
    std::string description() const;

private:
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;  // SDL_GLContext
    bool gles_ = false;
    bool offscreen_ = false;
};
