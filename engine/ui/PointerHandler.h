#pragma once

namespace UI {

// Implemented by components that take pointer presses (Button, Toggle, EventTrigger). The event
// system finds the front-most raycast-target graphic under the pointer and sends the events to
// the nearest handler on it or its parents: down on press, up on release (to the pressed one),
// and click when the release is over the same handler.
class PointerHandler {
public:
    virtual ~PointerHandler() = default;
    virtual void OnPointerDown() {}
    virtual void OnPointerUp() {}
    virtual void OnPointerClick() {}
    // False: the handler is skipped and the search goes on to its parents.
    virtual bool AcceptsPointer() const { return true; }
};

}  // namespace UI
