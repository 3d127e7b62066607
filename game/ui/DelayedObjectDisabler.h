#pragma once

#include "engine/core/Behaviour.h"

// Switches its own object off `delay` seconds (scaled game time, the kit's delayed calls) after
// each time it is switched on. Effects that are only ever switched on end by themselves this way.
class DelayedObjectDisabler final : public Behaviour {
public:
    float delay = 2.0f;

    void OnEnable() override;
};
