#pragma once

#include "engine/ui/Graphic.h"
#include "engine/ui/PointerHandler.h"
#include "engine/ui/UiEvent.h"

namespace UI {

// A pressable widget: onClick when a press is released over it; pointer down / up events; a tint
// and a slight shrink on its target graphic while pressed. Not interactable (itself, or a
// CanvasGroup above): still hit (it blocks what is behind) but sends nothing.
class Button final : public Behaviour, public PointerHandler {
public:
    Event<> onClick;
    Event<> onPointerDown;
    Event<> onPointerUp;

    bool interactable = true;
    Graphic* targetGraphic = nullptr;  // null: the first Graphic on this object
    Color normalColor = Color::white();
    Color pressedColor{0.82f, 0.82f, 0.86f, 1.0f};
    Color disabledColor{0.7f, 0.7f, 0.7f, 0.55f};
    float pressedScale = 0.95f;

    bool pressed() const { return pressed_; }
    // Interactable here and in every CanvasGroup above.
    bool IsInteractable() const;

    void Start() override;
    void LateUpdate() override;  // keeps the tint current
    void OnDisable() override;

    void OnPointerDown() override;
    void OnPointerUp() override;
    void OnPointerClick() override;

private:
    Graphic* Target() const;
    bool pressed_ = false;
    bool scaled_ = false;
};

}  // namespace UI
