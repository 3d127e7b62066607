#pragma once

#include "engine/ui/Graphic.h"
#include "engine/ui/PointerHandler.h"
#include "engine/ui/UiEvent.h"

namespace UI {

// An on/off switch: a click flips isOn and tells onValueChanged; `graphic` (the check mark) is
// shown while on.
class Toggle final : public Behaviour, public PointerHandler {
public:
    Event<bool> onValueChanged;
    bool interactable = true;
    Graphic* graphic = nullptr;

    bool isOn() const { return isOn_; }
    // Sends onValueChanged when the value changes (unless notify is false).
    void SetIsOn(bool on, bool notify = true);

    void Awake() override;
    void OnPointerClick() override;

private:
    void ShowGraphic();
    bool isOn_ = false;
};

}  // namespace UI
