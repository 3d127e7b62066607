#pragma once

#include "engine/core/EngineSystem.h"

// Plugs Input into the frame loop: applies the queued input events at the start of every frame.
// Add with Engine::AddSystem(std::make_unique<InputSystem>(), InputSystem::kOrder).
class InputSystem final : public EngineSystem {
public:
    static constexpr int kOrder = -100;
    void BeginFrame() override;
};
