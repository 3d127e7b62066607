#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "game/levels/LevelItemsDatabase.h"
#include "game/levels/LevelRules.h"
#include "game/levels/LevelsDatabase.h"

// Writes the shipped level set: 48 levels of rising difficulty, every one passing CheckLevel.
// The output depends only on the seed and this code (a fixed-width generator and our own
// number-to-float mapping; no standard distributions, whose results differ between libraries).
struct LevelGeneratorOptions {
    std::uint32_t seed = 20240611;
    int levelCount = 48;
    LevelRules rules;
    // Progress, one call per level made (1-based number, editor name).
    std::function<void(int, const std::string&)> progress;
};

// Throws std::runtime_error when a level cannot be made valid (a bug in the generator).
LevelsDatabase GenerateLevels(const LevelItemsDatabase& items, const LevelGeneratorOptions& options);
