#pragma once

#include "engine/core/Behaviour.h"
#include "engine/ui/PointerHandler.h"
#include "engine/ui/UiEvent.h"

namespace UI {

// Raw pointer events of a widget, for press areas that react on the way down (not on click).
class EventTrigger final : public Behaviour, public PointerHandler {
public:
    Event<> pointerDown;
    Event<> pointerUp;
    Event<> pointerClick;

    void OnPointerDown() override { pointerDown.Invoke(); }
    void OnPointerUp() override { pointerUp.Invoke(); }
    void OnPointerClick() override { pointerClick.Invoke(); }
    bool AcceptsPointer() const override { return isActiveAndEnabled(); }
};

}  // namespace UI
