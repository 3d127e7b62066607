/*
 * Indexes the item list by shape: the map holds positions in `items` and is filled by Init or the
 * first GetItem, while Find scans the list and leaves the map alone.
 */
#include "game/levels/LevelItemsDatabase.h"

bool LevelItemsDatabase::Init() {
    if (items.empty()) return true;
    // Built aside, so indexes left from an earlier call are replaced whole.
    std::map<Level::Item, int> link;
    bool unique = true;
    for (std::size_t i = 0; i < items.size(); ++i)
        unique &= link.emplace(items[i].PartType(), static_cast<int>(i)).second;
    itemsLink = std::move(link);
    return unique;
}

const LevelItem* LevelItemsDatabase::GetItem(Level::Item shape) {
    if (!items.empty() && itemsLink.empty()) Init();
    auto found = itemsLink.find(shape);
    if (found == itemsLink.end()) return nullptr;
    return &items[static_cast<std::size_t>(found->second)];
}

const LevelItem* LevelItemsDatabase::Find(Level::Item shape) const {
    for (const LevelItem& entry : items)
        if (entry.PartType() == shape) return &entry;
    return nullptr;
}
