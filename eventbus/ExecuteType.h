#pragma once

#include <cstdint>

// When a main-thread handler runs: in the per-frame step (Update) or in the per-physics-step
// step (FixedUpdate). The values are part of the handler declarations and must stay as they are.
enum class ExecuteType : std::int32_t {
    UPDATE = 0,
    FIXEDUPDATE = 1,
};
