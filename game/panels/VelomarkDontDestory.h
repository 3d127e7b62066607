#pragma once

#include "engine/core/Behaviour.h"

// Keeps its object (a root object) alive across scene loads, from its first frame on.
class VelomarkDontDestory final : public Behaviour {
public:
    void Start() override;
};
