/*
 * Translates SDL mouse, finger and key events into calls on Input, which queues them. ProcessEvent
 * picks the path by event type: mouse positions go through the window-to-pixel scaling, finger
 * positions are scaled from their normalised range, and keys go through MapKey. SetSizes must have
 * run with the current sizes for the positions to be right. Finger ids from SDL are mapped to
 * small slot numbers, which serve as Input's finger ids.
 */
#include "engine/input/SdlInput.h"

#include <SDL2/SDL.h>

#include "engine/input/Input.h"

namespace {
KeyCode MapKey(SDL_Keycode k) {
    switch (k) {
        case SDLK_ESCAPE:
        case SDLK_AC_BACK: return KeyCode::Escape;
        case SDLK_SPACE: return KeyCode::Space;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return KeyCode::Return;
        case SDLK_BACKSPACE: return KeyCode::Backspace;
        case SDLK_TAB: return KeyCode::Tab;
        case SDLK_LEFT: return KeyCode::LeftArrow;
        case SDLK_RIGHT: return KeyCode::RightArrow;
        case SDLK_UP: return KeyCode::UpArrow;
        case SDLK_DOWN: return KeyCode::DownArrow;
        default: break;
    }
    // The three range checks need F1 to F12, 0 to 9 and A to Z to stay consecutive in KeyCode, as
    // they are in SDL. SDLK_F3 is 2 above SDLK_F1, which gives KeyCode::F1 + 2 = F3.
    if (k >= SDLK_F1 && k <= SDLK_F12) return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (k - SDLK_F1));
    if (k >= SDLK_0 && k <= SDLK_9) return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (k - SDLK_0));
    if (k >= SDLK_a && k <= SDLK_z) return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (k - SDLK_a));
    return KeyCode::None;
}
}  // namespace

void SdlInput::SetSizes(int windowW, int windowH, int drawableW, int drawableH) {
    // The window size is a divisor below, so it is kept at 1 or more. It is set first because a
    // missing drawable size falls back to it, giving a scale of 1.
    windowW_ = windowW > 0 ? windowW : 1;
    windowH_ = windowH > 0 ? windowH : 1;
    drawableW_ = drawableW > 0 ? drawableW : windowW_;
    drawableH_ = drawableH > 0 ? drawableH : windowH_;
}

float SdlInput::ToPixelX(float x) const { return x * static_cast<float>(drawableW_) / static_cast<float>(windowW_); }

float SdlInput::ToPixelY(float y) const {
    // Scales and flips: with a window height of 600 and a drawable height of 1200, y 100 becomes
    // 1200 - 200 = 1000.
    return static_cast<float>(drawableH_) - y * static_cast<float>(drawableH_) / static_cast<float>(windowH_);
}

int SdlInput::FingerSlot(long long id, bool allocate) {
    // Known ids are looked up first, so a repeated down keeps its slot. Otherwise the lowest free
    // slot is taken, so once slot 0 is free the next new finger becomes the primary pointer, even
    // while others are still down.
    for (int i = 0; i < kMaxFingers; ++i)
        if (used_[i] && fingers_[i] == id) return i;
    if (!allocate) return -1;
    for (int i = 0; i < kMaxFingers; ++i)
        if (!used_[i]) {
            used_[i] = true;
            fingers_[i] = id;
            return i;
        }
    return -1;  // more fingers than slots: ignore the extra ones
}

void SdlInput::FreeSlot(long long id) {
    int slot = FingerSlot(id, false);
    // The old id stays in fingers_, which is why a lookup must test used_ as well.
    if (slot >= 0) used_[slot] = false;
}

bool SdlInput::ProcessEvent(const SDL_Event& e) {
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            // The finger branch already injects this touch, so using the copy would send the
            // pointer events twice.
            if (e.button.which == SDL_TOUCH_MOUSEID) return true;  // SDL's copy of a finger event
            const bool down = e.type == SDL_MOUSEBUTTONDOWN;
            const float x = ToPixelX(static_cast<float>(e.button.x)), y = ToPixelY(static_cast<float>(e.button.y));
            if (e.button.button == SDL_BUTTON_LEFT) {
                down ? Input::InjectPointerDown(x, y) : Input::InjectPointerUp(x, y);
            } else if (e.button.button == SDL_BUTTON_RIGHT) {
                Input::InjectMouseButton(1, down, x, y);
            } else if (e.button.button == SDL_BUTTON_MIDDLE) {
                Input::InjectMouseButton(2, down, x, y);
            }
            return true;
        }
        case SDL_MOUSEMOTION: {
            if (e.motion.which == SDL_TOUCH_MOUSEID) return true;
            Input::InjectPointerMove(ToPixelX(static_cast<float>(e.motion.x)),
                                     ToPixelY(static_cast<float>(e.motion.y)));
            return true;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // Finger coordinates are normalised to the window (0..1, top-left origin).
            const float x = e.tfinger.x * static_cast<float>(drawableW_);
            const float y = (1.0f - e.tfinger.y) * static_cast<float>(drawableH_);
            const long long id = static_cast<long long>(e.tfinger.fingerId);
            // Only a down event may claim a slot; a motion or up from a finger without one is
            // consumed and ignored.
            const int slot = FingerSlot(id, e.type == SDL_FINGERDOWN);
            if (slot < 0) return true;
            // The slot number is already held in a local, so the up still reaches the right finger
            // after the slot is freed.
            if (e.type == SDL_FINGERUP) FreeSlot(id);
            if (slot == 0) {
                if (e.type == SDL_FINGERDOWN) Input::InjectPointerDown(x, y);
                else if (e.type == SDL_FINGERMOTION) Input::InjectPointerMove(x, y);
                else Input::InjectPointerUp(x, y);
            } else {
                Input::InjectTouch(slot,
                                   e.type == SDL_FINGERDOWN     ? Input::TouchEvent::Down
                                   : e.type == SDL_FINGERMOTION ? Input::TouchEvent::Move
                                                                : Input::TouchEvent::Up,
                                   x, y);
            }
            return true;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            KeyCode k = MapKey(e.key.keysym.sym);
            // Key repeats are passed on as further downs, which Input drops while the key is held.
            // Unmapped keys inject nothing but still count as consumed.
            if (k != KeyCode::None) Input::InjectKey(k, e.type == SDL_KEYDOWN);
            return true;
        }
        default: return false;
    }
}
