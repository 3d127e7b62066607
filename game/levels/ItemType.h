#pragma once

#include <cstdint>

// Whether a placed level item is one to swallow or one that ends the run. The hole's item
// component exposes it as LevelItemBehaviour::ItemType (an alias of this enum); level files store
// it by name ("Normal", "Obstacle").
enum class ItemType : std::int32_t {
    Normal = 0,    // counts toward the progress of its stage
    Obstacle = 1,  // absorbing it ends the run
};
