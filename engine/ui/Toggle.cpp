/*
 * Keeps an on/off flag and matches the graphic to it before listeners hear of a change; Awake
 * applies the starting state silently.
 */
#include "engine/ui/Toggle.h"

namespace UI {

void Toggle::SetIsOn(bool on, bool notify) {
    if (on == isOn_) return;
    isOn_ = on;
    ShowGraphic();
    if (notify) onValueChanged.Invoke(isOn_);
}

void Toggle::Awake() { ShowGraphic(); }

void Toggle::OnPointerClick() {
    if (!interactable || !isActiveAndEnabled()) return;
    SetIsOn(!isOn_);
}

void Toggle::ShowGraphic() {
    if (graphic) graphic->SetEnabled(isOn_);
}

}  // namespace UI
