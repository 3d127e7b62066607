/*
 * Turns pointer calls into button events and keeps the tint and the object's scale in step with
 * the press. A down sets pressed_ and shrinks the object, an up undoes both, and a disable undoes
 * them without raising an event. The tint is worked out afresh from the current state in
 * LateUpdate, which the press handlers also call so that it changes at once.
 */
#include "engine/ui/Button.h"

#include "engine/core/Transform.h"
#include "engine/ui/CanvasGroup.h"

namespace UI {

Graphic* Button::Target() const { return targetGraphic ? targetGraphic : GetComponent<Graphic>(); }

bool Button::IsInteractable() const {
    if (!interactable) return false;
    for (const GameObject* go = gameObject(); go;) {
        if (auto* g = go->GetComponent<CanvasGroup>(); g && !g->interactable) return false;
        Transform* p = go->transform()->parent();
        go = p ? p->gameObject() : nullptr;
    }
    return true;
}

void Button::Start() { LateUpdate(); }

void Button::LateUpdate() {
    if (Graphic* g = Target()) g->SetTint(!IsInteractable() ? disabledColor : pressed_ ? pressedColor : normalColor);
}

void Button::OnDisable() {
    if (scaled_) {
        transform()->SetLocalScale(transform()->localScale() * (1.0f / pressedScale));
        scaled_ = false;
    }
    pressed_ = false;
}

void Button::OnPointerDown() {
    if (!IsInteractable() || !isActiveAndEnabled()) return;
    pressed_ = true;
    // Zero is refused because the restore divides by pressedScale.
    if (!scaled_ && pressedScale > 0) {
        transform()->SetLocalScale(transform()->localScale() * pressedScale);
        scaled_ = true;
    }
    LateUpdate();
    onPointerDown.Invoke();
}

void Button::OnPointerUp() {
    // Keeps an up that follows no accepted down from raising an event.
    bool was = pressed_;
    pressed_ = false;
    if (scaled_) {
        transform()->SetLocalScale(transform()->localScale() * (1.0f / pressedScale));
        scaled_ = false;
    }
    LateUpdate();
    if (was) onPointerUp.Invoke();
}

void Button::OnPointerClick() {
    if (!IsInteractable() || !isActiveAndEnabled()) return;
    onClick.Invoke();
}

}  // namespace UI
