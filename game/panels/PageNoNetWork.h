#pragma once

#include "engine/core/Behaviour.h"

// The no-network panel: opened by the gift panels when the revive offer found neither a video
// nor a network. Its close button restarts the level. Lives on the panel's own object; main
// thread only.
class PageNoNetWork final : public Behaviour {
public:
    void OnEnable() override;
    // The close button: the panel goes away and the level restarts (GameController::ReloadGame).
    void close();
};
