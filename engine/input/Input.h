#pragma once

#include <cstdint>
#include <vector>

#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

// One finger this frame. Positions are screen pixels with the origin at the bottom left.
struct Touch {
    int fingerId = 0;
    Vector2 position;
    Vector2 deltaPosition;  // since the previous frame; zero in the Began frame
    TouchPhase phase = TouchPhase::Began;
    int tapCount = 1;
};

// The keys the game and the developer tools read. Escape is also the phone's back key.
enum class KeyCode : int {
    None = 0,
    Escape,
    Space,
    Return,
    Backspace,
    Tab,
    LeftArrow,
    RightArrow,
    UpArrow,
    DownArrow,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    Alpha0,
    Alpha1,
    Alpha2,
    Alpha3,
    Alpha4,
    Alpha5,
    Alpha6,
    Alpha7,
    Alpha8,
    Alpha9,
    A,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    Count
};

// Pointer, touch and key state of the current frame (the common engine's Input).
//
// Events arrive through the Inject* calls (from the SDL backend, the built-in autoplay player or
// tests) and are queued; BeginFrame, run by InputSystem in the frame loop's input phase, applies
// them, so every read during one frame sees the same state. A button, key or finger changes its
// down/up edge at most once per frame: a press and release that land in one frame are spread
// over two frames (down in the first, up in the next), so quick taps are never lost.
//
// The primary pointer (InjectPointer*: left mouse button, or the first finger on a touch screen)
// drives both mouse button 0 and touch fingerId 0, so code written against either works with a
// mouse and with a finger. Main thread only.
class Input {
public:
    // ---- reads (state of the current frame) ----
    static int touchCount();
    // Out-of-range indices give a default Touch (finger -1, phase Canceled).
    static Touch GetTouch(int index);
    static const std::vector<Touch>& touches();

    // button 0 = left / primary pointer, 1 = right, 2 = middle.
    static bool GetMouseButton(int button);
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButtonUp(int button);
    // Pixels, bottom-left origin, z = 0.
    static Vector3 mousePosition();

    static bool GetKey(KeyCode key);
    static bool GetKeyDown(KeyCode key);
    static bool GetKeyUp(KeyCode key);
    static bool anyKeyDown();

    // ---- injection (queued until the next BeginFrame) ----
    static void InjectPointerDown(float x, float y);
    static void InjectPointerMove(float x, float y);
    static void InjectPointerUp(float x, float y);
    static void InjectMouseButton(int button, bool down, float x, float y);
    static void InjectMouseMove(float x, float y);
    enum class TouchEvent { Down, Move, Up, Cancel };
    static void InjectTouch(int fingerId, TouchEvent event, float x, float y);
    static void InjectKey(KeyCode key, bool down);
    // Ends every touch and releases every button and key (focus lost): touches end Canceled.
    static void InjectReleaseAll();

    // Applies the queued events: the frame loop's input phase.
    static void BeginFrame();
    // Forgets all state and queued events.
    static void ResetForTests();
};
