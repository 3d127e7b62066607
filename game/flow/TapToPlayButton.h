#pragma once

#include "engine/core/Behaviour.h"

// The full-screen press area shown with the start menu: a pointer going down on it starts play
// (GameController::OnTapPerformed). Covering the whole screen, any primary-pointer press while
// its object is active is a press on it; a UI event system may call OnPointerDown directly too
// (a second call in the same frame is harmless, OnTapPerformed acts only while waiting).
class TapToPlayButton final : public Behaviour {
public:
    void Update() override;
    void OnPointerDown();
};
