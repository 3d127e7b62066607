/*
 * Turns a queue of injected input events into one stable snapshot per frame. The Inject calls only
 * append to the queue; BeginFrame clears the last frame's edges, then feeds events in order to
 * Apply until one has to wait. The read methods look at the same single State and change nothing,
 * so what they return moves on only when BeginFrame runs.
 */
#include "engine/input/Input.h"

#include <algorithm>
#include <array>
#include <deque>

namespace {

constexpr int kButtons = 3;
// Count is the last enumerator, so the arrays have a slot for every KeyCode, including the unused
// slot 0 for None.
constexpr int kKeys = static_cast<int>(KeyCode::Count);

// Which fields matter depends on kind; the Inject calls fill the rest with placeholders that Apply
// does not read.
struct Event {
    enum class Kind { Button, MouseMove, Touch, Key, ReleaseAll } kind;
    int code = 0;  // button, finger id or key
    Input::TouchEvent touch = Input::TouchEvent::Move;
    bool down = false;
    float x = 0, y = 0;
};

// The held arrays last across frames, while the pressed and released arrays describe one frame and
// double as the record of which edges are already used up.
struct State {
    std::array<bool, kButtons> held{}, pressed{}, released{};
    std::array<bool, kKeys> keyHeld{}, keyPressed{}, keyReleased{};
    Vector3 mouse;
    std::vector<Touch> touches;
    std::deque<Event> queue;
};

State& S() {
    static State s;
    return s;
}

// The pointer leads into the touches vector, so it must not be used after a push_back or erase.
Touch* FindTouch(int fingerId) {
    for (Touch& t : S().touches)
        if (t.fingerId == fingerId) return &t;
    return nullptr;
}

bool Ending(TouchPhase p) { return p == TouchPhase::Ended || p == TouchPhase::Canceled; }

// Applies one event; false when it must wait for the next frame because the same button, key or
// finger already changed its edge this frame.
bool Apply(const Event& e) {
    State& s = S();
    switch (e.kind) {
        case Event::Kind::Button: {
            // Unknown codes report true so that they are dropped; false would leave them at the
            // front and block the queue for good.
            if (e.code < 0 || e.code >= kButtons) return true;
            auto b = static_cast<std::size_t>(e.code);
            // Tested before anything is written, since a waiting event is applied again from the
            // start. With down and up queued together, the first frame sets held and pressed and
            // stops at the up; the next frame clears pressed and the up then sets released.
            if (s.pressed[b] || s.released[b]) return false;
            s.mouse = {e.x, e.y, 0};
            if (e.down == s.held[b]) return true;  // repeated down or up: nothing changes
            s.held[b] = e.down;
            (e.down ? s.pressed : s.released)[b] = true;
            return true;
        }
        case Event::Kind::MouseMove: s.mouse = {e.x, e.y, 0}; return true;
        case Event::Kind::Key: {
            if (e.code <= 0 || e.code >= kKeys) return true;
            auto k = static_cast<std::size_t>(e.code);
            if (s.keyPressed[k] || s.keyReleased[k]) return false;
            if (e.down == s.keyHeld[k]) return true;  // key repeat
            s.keyHeld[k] = e.down;
            (e.down ? s.keyPressed : s.keyReleased)[k] = true;
            return true;
        }
        case Event::Kind::Touch: {
            Touch* t = FindTouch(e.code);
            Vector2 p{e.x, e.y};
            if (e.touch == Input::TouchEvent::Down) {
                if (t && Ending(t->phase)) return false;  // lifted this frame: begin again next frame
                if (t) return true;                       // already down
                s.touches.push_back(Touch{e.code, p, {}, TouchPhase::Began, 1});
                return true;
            }
            if (!t || Ending(t->phase)) return true;  // no such finger: ignore
            if (e.touch == Input::TouchEvent::Move) {
                // A finger that began this frame takes the new position but stays Began with a
                // zero delta, so the start of the touch remains visible.
                if (t->phase != TouchPhase::Began) {
                    // Several moves in a frame add up: from x 10, moves to 15 and 18 give 5 + 3 =
                    // 8.
                    t->deltaPosition += p - t->position;
                    t->phase = TouchPhase::Moved;
                }
                t->position = p;
                return true;
            }
            if (t->phase == TouchPhase::Began) return false;  // began this frame: end next frame
            t->deltaPosition += p - t->position;
            t->position = p;
            t->phase = e.touch == Input::TouchEvent::Up ? TouchPhase::Ended : TouchPhase::Canceled;
            return true;
        }
        case Event::Kind::ReleaseAll: {
            bool blocked = false;
            // The scan for blockers comes before any change, so a waiting ReleaseAll leaves the
            // state untouched and can be retried whole in the next frame.
            for (Touch& t : s.touches) {
                if (t.phase == TouchPhase::Began) blocked = true;
            }
            for (std::size_t b = 0; b < kButtons; ++b)
                if (s.held[b] && s.pressed[b]) blocked = true;
            if (blocked) return false;
            // A finger already lifted this frame keeps its Ended phase and is not turned into a
            // cancel.
            for (Touch& t : s.touches)
                if (!Ending(t.phase)) t.phase = TouchPhase::Canceled;
            for (std::size_t b = 0; b < kButtons; ++b)
                if (s.held[b]) {
                    s.held[b] = false;
                    s.released[b] = true;
                }
            for (std::size_t k = 0; k < kKeys; ++k)
                if (s.keyHeld[k] && !s.keyPressed[k]) {
                    s.keyHeld[k] = false;
                    s.keyReleased[k] = true;
                }
            return true;
        }
    }
    return true;
}

void Queue(Event e) { S().queue.push_back(e); }

}  // namespace

int Input::touchCount() { return static_cast<int>(S().touches.size()); }

Touch Input::GetTouch(int index) {
    const auto& t = S().touches;
    if (index < 0 || index >= static_cast<int>(t.size())) return Touch{-1, {}, {}, TouchPhase::Canceled, 0};
    return t[static_cast<std::size_t>(index)];
}

// This is the live list, not a copy: the next BeginFrame edits it in place.
const std::vector<Touch>& Input::touches() { return S().touches; }

bool Input::GetMouseButton(int b) { return b >= 0 && b < kButtons && S().held[static_cast<std::size_t>(b)]; }
bool Input::GetMouseButtonDown(int b) { return b >= 0 && b < kButtons && S().pressed[static_cast<std::size_t>(b)]; }
bool Input::GetMouseButtonUp(int b) { return b >= 0 && b < kButtons && S().released[static_cast<std::size_t>(b)]; }
Vector3 Input::mousePosition() { return S().mouse; }

namespace {
// Index 0 is excluded, so KeyCode::None always reads as false.
bool KeyIn(const std::array<bool, kKeys>& a, KeyCode k) {
    int i = static_cast<int>(k);
    return i > 0 && i < kKeys && a[static_cast<std::size_t>(i)];
}
}  // namespace

bool Input::GetKey(KeyCode k) { return KeyIn(S().keyHeld, k); }
bool Input::GetKeyDown(KeyCode k) { return KeyIn(S().keyPressed, k); }
bool Input::GetKeyUp(KeyCode k) { return KeyIn(S().keyReleased, k); }
// Mouse buttons count as keys here. A touch counts only when it came with a button press, as
// InjectPointerDown sends it.
bool Input::anyKeyDown() {
    const State& s = S();
    return std::any_of(s.keyPressed.begin(), s.keyPressed.end(), [](bool b) { return b; }) ||
           std::any_of(s.pressed.begin(), s.pressed.end(), [](bool b) { return b; });
}

// Queues two events, button first. In a quick tap the button-up has to wait and holds the touch-up
// behind it, so mouse and touch readers both see the end in the following frame.
void Input::InjectPointerDown(float x, float y) {
    InjectMouseButton(0, true, x, y);
    InjectTouch(0, TouchEvent::Down, x, y);
}
void Input::InjectPointerMove(float x, float y) {
    InjectMouseMove(x, y);
    InjectTouch(0, TouchEvent::Move, x, y);
}
void Input::InjectPointerUp(float x, float y) {
    InjectMouseButton(0, false, x, y);
    InjectTouch(0, TouchEvent::Up, x, y);
}
void Input::InjectMouseButton(int button, bool down, float x, float y) {
    Queue({Event::Kind::Button, button, TouchEvent::Move, down, x, y});
}
void Input::InjectMouseMove(float x, float y) { Queue({Event::Kind::MouseMove, 0, TouchEvent::Move, false, x, y}); }
void Input::InjectTouch(int fingerId, TouchEvent event, float x, float y) {
    Queue({Event::Kind::Touch, fingerId, event, false, x, y});
}
void Input::InjectKey(KeyCode key, bool down) {
    Queue({Event::Kind::Key, static_cast<int>(key), TouchEvent::Move, down, 0, 0});
}
void Input::InjectReleaseAll() { Queue({Event::Kind::ReleaseAll, 0, TouchEvent::Cancel, false, 0, 0}); }

// Edges are cleared and ended touches removed before any event is applied, because Apply takes
// what it finds there as changes of this frame.
void Input::BeginFrame() {
    State& s = S();
    s.pressed.fill(false);
    s.released.fill(false);
    s.keyPressed.fill(false);
    s.keyReleased.fill(false);
    std::erase_if(s.touches, [](const Touch& t) { return Ending(t.phase); });
    // Began and Moved last one frame; a finger without a new move event then reads as Stationary.
    for (Touch& t : s.touches) {
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = {};
    }
    // Apply in order; the first event that has to wait keeps itself and everything after it
    // queued, so the order of events is never changed.
    while (!s.queue.empty()) {
        // The first event of a frame never has to wait, as no edge is set and no touch is Began or
        // ending yet, so the queue always advances.
        if (!Apply(s.queue.front())) break;
        s.queue.pop_front();
    }
}

void Input::ResetForTests() { S() = State{}; }
