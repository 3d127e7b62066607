/*
 * Checks the shared static Input state by injecting events and then stepping frames. Injected
 * events wait in a queue until BeginFrame applies them, so the tests alternate between injecting,
 * beginning a frame and reading the resulting touches, mouse buttons and keys. The last test
 * enters one layer higher, handing SDL events to SdlInput, which converts them and feeds the same
 * queue.
 */
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include "engine/input/Input.h"
#include "engine/input/SdlInput.h"

namespace {

// Input is static and outlives a single test, so it is reset on both sides: a finger or key still
// held by one test would otherwise show up in the next.
class InputTest : public ::testing::Test {
protected:
    void SetUp() override { Input::ResetForTests(); }
    void TearDown() override { Input::ResetForTests(); }
};

TEST_F(InputTest, DragGoesThroughEveryTouchPhase) {
    Input::InjectTouch(3, Input::TouchEvent::Down, 100, 200);
    EXPECT_EQ(Input::touchCount(), 0);  // nothing before the frame's input phase
    Input::BeginFrame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 3);
    // A touch that has just begun has no earlier position to measure from, so its delta is zero
    // and not (100, 200).
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vector2(0, 0));

    // Two moves in one frame fold into one Moved phase: the position is the last one, and the
    // delta is (10, 5) + (20, 5) = (30, 10).
    Input::InjectTouch(3, Input::TouchEvent::Move, 110, 205);
    Input::InjectTouch(3, Input::TouchEvent::Move, 130, 210);
    Input::BeginFrame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(Input::GetTouch(0).position, Vector2(130, 210));
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vector2(30, 10));  // summed over the frame

    Input::BeginFrame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vector2(0, 0));

    // An ended touch stays listed for one frame so that its Ended phase can be read; the next
    // BeginFrame removes it.
    Input::InjectTouch(3, Input::TouchEvent::Up, 131, 210);
    Input::BeginFrame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    Input::BeginFrame();
    EXPECT_EQ(Input::touchCount(), 0);
    EXPECT_EQ(Input::GetTouch(0).fingerId, -1);  // out of range: an empty touch
}

TEST_F(InputTest, PointerIsMouseButtonZeroAndFingerZero) {
    // One injected pointer feeds two views of the state: mouse button 0 and the touch with
    // fingerId 0.
    Input::InjectPointerDown(10, 20);
    Input::BeginFrame();
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetMouseButton(0));
    EXPECT_FALSE(Input::GetMouseButton(1));
    EXPECT_EQ(Input::mousePosition(), Vector3(10, 20, 0));
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 0);

    Input::InjectPointerMove(40, 20);
    Input::BeginFrame();
    EXPECT_FALSE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetMouseButton(0));
    EXPECT_EQ(Input::mousePosition(), Vector3(40, 20, 0));
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vector2(30, 0));

    Input::InjectPointerUp(40, 20);
    Input::BeginFrame();
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    EXPECT_FALSE(Input::GetMouseButton(0));
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
}

// A tap faster than one frame: down and up arrive together, and both edges are still seen.
TEST_F(InputTest, TapWithinOneFrameIsSpreadOverTwo) {
    // Frame 1 applies the pointer down and stops at its up, which must wait. Frame 2 applies that
    // up and the Escape down, frame 3 the Escape up, and frame 4 has no edge left.
    Input::InjectPointerDown(5, 5);
    Input::InjectPointerUp(6, 5);
    Input::InjectKey(KeyCode::Escape, true);
    Input::InjectKey(KeyCode::Escape, false);
    Input::BeginFrame();
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_FALSE(Input::GetMouseButtonUp(0));
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    Input::BeginFrame();
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Escape));  // queued behind the pointer, in order
    Input::BeginFrame();
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::Escape));
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::Escape));
    Input::BeginFrame();
    EXPECT_FALSE(Input::GetKeyUp(KeyCode::Escape));
}

TEST_F(InputTest, KeyRepeatAndReleaseAll) {
    Input::InjectKey(KeyCode::Space, true);
    // Finger 1 and the pointer, which counts as finger 0, make the two touches expected below.
    Input::InjectTouch(1, Input::TouchEvent::Down, 1, 1);
    Input::InjectPointerDown(2, 2);
    Input::BeginFrame();
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Space));
    EXPECT_TRUE(Input::anyKeyDown());
    Input::InjectKey(KeyCode::Space, true);  // auto-repeat: no second edge
    Input::BeginFrame();
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::Space));
    EXPECT_TRUE(Input::GetKey(KeyCode::Space));
    // Keys and the mouse button report a normal release, but touches report Canceled instead of
    // Ended, so a lost focus can be told from a lifted finger.
    Input::InjectReleaseAll();  // focus lost
    Input::BeginFrame();
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::Space));
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    ASSERT_EQ(Input::touchCount(), 2);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Canceled);
    EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Canceled);
    Input::BeginFrame();
    EXPECT_EQ(Input::touchCount(), 0);
    EXPECT_FALSE(Input::GetKey(KeyCode::Space));
}

// SDL_Event is a union, so only the member that matches the type is filled in. Any type other than
// motion is built as a left button event.
SDL_Event Mouse(Uint32 type, int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = x;
        e.motion.y = y;
        e.motion.which = which;
    } else {
        e.button.x = x;
        e.button.y = y;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.which = which;
    }
    return e;
}

TEST_F(InputTest, SdlEventsBecomeScreenPixelsFromTheBottomLeft) {
    SdlInput sdl;
    sdl.SetSizes(100, 200, 200, 400);  // HiDPI: two pixels per window unit
    EXPECT_TRUE(sdl.ProcessEvent(Mouse(SDL_MOUSEBUTTONDOWN, 10, 20)));
    sdl.ProcessEvent(Mouse(SDL_MOUSEBUTTONDOWN, 50, 50, SDL_TOUCH_MOUSEID));  // SDL's copy of a finger: ignored
    Input::BeginFrame();
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    // x = 10 * 2 = 20. SDL counts y from the top, so y = 400 - 20 * 2 = 360. Had the second event
    // counted, this would read (100, 300).
    EXPECT_EQ(Input::mousePosition(), Vector3(20, 360, 0));
    sdl.ProcessEvent(Mouse(SDL_MOUSEBUTTONUP, 10, 20));

    SDL_Event f{};
    f.type = SDL_FINGERDOWN;
    f.tfinger.fingerId = 777;
    // SDL gives finger positions as fractions of the window, with y from the top: 0.25 * 200 = 50
    // and (1 - 0.75) * 400 = 100.
    f.tfinger.x = 0.25f;
    f.tfinger.y = 0.75f;
    sdl.ProcessEvent(f);
    // The mouse release and the finger press both concern slot 0, so two frames give each of them
    // a frame of its own.
    Input::BeginFrame();
    Input::BeginFrame();
    // The first finger down takes slot 0, the primary pointer, now that the mouse is up.
    ASSERT_EQ(Input::touchCount(), 1);
    // The SDL id 777 does not reach the game; the slot number does.
    EXPECT_EQ(Input::GetTouch(0).fingerId, 0);
    EXPECT_EQ(Input::GetTouch(0).position, Vector2(50, 100));
    EXPECT_TRUE(Input::GetMouseButton(0));

    // The Android Back key arrives as Escape, so game code needs to check one key for both.
    SDL_Event k{};
    k.type = SDL_KEYDOWN;
    k.key.keysym.sym = SDLK_AC_BACK;
    sdl.ProcessEvent(k);
    Input::BeginFrame();
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Escape));

    // The return value tells the caller whether the event was input; a user event is left to
    // others.
    SDL_Event other{};
    other.type = SDL_USEREVENT;
    EXPECT_FALSE(sdl.ProcessEvent(other));
}

}  // namespace
