#pragma once

#include <cstdint>

// Run state of an attempt (32-bit; the values are part of the screens' interface). Also reachable
// as GameController::LevelState.
enum class LevelState : std::int32_t {
    First = 0,          // stage 1 in play (also while waiting for the first touch)
    Second = 1,         // stage 2 in play
    Changing = 2,       // the hole travels from stage 1 to stage 2
    GameNotActive = 3,  // the run ended (obstacle absorbed or level complete)
};
