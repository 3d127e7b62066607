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

int LevelsDatabase::UsableLevelsAmount() const {
    int usable = 0;
    for (const Level& level : levels) usable += level.Items().empty() ? 0 : 1;
    return usable;
}

const Level* LevelsDatabase::GetLevelByIndex(int index) const {
    if (index >= 0 && index < LevelsAmount() && !levels[static_cast<std::size_t>(index)].Items().empty()) {
        return &levels[static_cast<std::size_t>(index)];
    }
    const int usable = UsableLevelsAmount();
    if (usable == 0) return nullptr;
    int drawn = randomIndex ? randomIndex(usable) : DefaultRandomIndex(usable);
    // A misbehaving source must not index out of range.
    if (drawn < 0 || drawn >= usable) drawn = 0;
    // The drawn-th level with items.
    for (const Level& level : levels) {
        if (level.Items().empty()) continue;
        if (drawn-- == 0) return &level;
    }
    return nullptr;
}
