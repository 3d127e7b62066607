#pragma once

#include <functional>
#include <vector>

#include "game/levels/Level.h"

// All authored levels; level 1 is element 0. Loaded once (LoadLevelsDatabase, ContentLoader.h)
// and kept for the whole run; the Level objects it returns stay valid as long as it lives and is
// not modified. A level without items is a broken one kept in its place, so that every later
// level keeps its number (and stored progress its layout): it plays a random usable layout.
class LevelsDatabase {
public:
    // Draws a uniformly random index in [0, count); count > 0.
    using RandomIndex = std::function<int(int count)>;

    LevelsDatabase() = default;
    explicit LevelsDatabase(std::vector<Level> levels) : levels(std::move(levels)) {}

    const std::vector<Level>& Levels() const { return levels; }
    std::vector<Level>& Levels() { return levels; }
    int LevelsAmount() const { return static_cast<int>(levels.size()); }

    // GetLevelByIndex(number - 1).
    const Level* GetLevelByNumber(int number) const;
    // levels[index] when 0 <= index < LevelsAmount() and it has items, otherwise a level with
    // items drawn uniformly at random (so numbers past the database, and broken levels, still
    // play). nullptr only when no level has items.
    const Level* GetLevelByIndex(int index) const;
    // Levels with items.
    int UsableLevelsAmount() const;

    // Replaces the random source (default: the engine's Random). Tests make it deterministic.
    void SetRandomSource(RandomIndex source) { randomIndex = std::move(source); }

private:
    std::vector<Level> levels;
    RandomIndex randomIndex;
};
