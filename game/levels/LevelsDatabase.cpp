#include "game/levels/LevelsDatabase.h"

#include "engine/core/Random.h"

namespace {
int DefaultRandomIndex(int count) { return Random::Range(0, count); }
}  // namespace

const Level* LevelsDatabase::GetLevelByNumber(int number) const {
    // Computed in 64 bits: INT_MIN - 1 must stay out of range, not wrap into it.
    long long index = static_cast<long long>(number) - 1;
    if (index < 0 || index >= LevelsAmount()) return GetLevelByIndex(-1);
    return GetLevelByIndex(static_cast<int>(index));
}

const Level* LevelsDatabase::GetLevelByIndex(int index) const {
    if (levels.empty()) return nullptr;
    if (index >= 0 && index < LevelsAmount()) return &levels[static_cast<std::size_t>(index)];
    int drawn = randomIndex ? randomIndex(LevelsAmount()) : DefaultRandomIndex(LevelsAmount());
    // A misbehaving source must not index out of range.
    if (drawn < 0 || drawn >= LevelsAmount()) drawn = 0;
    return &levels[static_cast<std::size_t>(drawn)];
}
