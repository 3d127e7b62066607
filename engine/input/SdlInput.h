#pragma once

union SDL_Event;

// Turns SDL events into Input injections: the left mouse button is the primary pointer; SDL
// finger events become touches (the first finger down is also the primary pointer, like a
// phone's emulated mouse); Escape and the Android back key (AC_BACK) become KeyCode::Escape.
// Window coordinates (top-left origin, window units) are converted to screen pixels with a
// bottom-left origin using the drawable size. Main thread only.
class SdlInput {
public:
    // windowW/H: window size in screen coordinates; drawableW/H: framebuffer pixels.
    void SetSizes(int windowW, int windowH, int drawableW, int drawableH);
    // True when the event was an input event (consumed).
    bool ProcessEvent(const SDL_Event& event);

private:
    float ToPixelX(float windowX) const;
    float ToPixelY(float windowY) const;
    int FingerSlot(long long sdlFingerId, bool allocate);
    void FreeSlot(long long sdlFingerId);

    int windowW_ = 1, windowH_ = 1, drawableW_ = 1, drawableH_ = 1;
    static constexpr int kMaxFingers = 10;
    long long fingers_[kMaxFingers] = {};
    bool used_[kMaxFingers] = {};
};
