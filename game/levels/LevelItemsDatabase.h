#pragma once

#include <map>
#include <vector>

#include "game/levels/ItemTemplate.h"
#include "game/levels/Level.h"

// One entry of the item database: a shape and the template that is instantiated (through the
// pool registered under Template().name) for it.
class LevelItem {
public:
    LevelItem(Level::Item partType, ItemTemplate itemTemplate)
        : partType(partType), itemTemplate(std::move(itemTemplate)) {}

    Level::Item PartType() const { return partType; }
    const ItemTemplate& Template() const { return itemTemplate; }

private:
    Level::Item partType;
    ItemTemplate itemTemplate;  // "template" in the editor asset; a keyword here
};

// The item database: one entry per shape, in authoring order. Loaded once
// (LoadLevelItemsDatabase, ContentLoader.h) and shared.
class LevelItemsDatabase {
public:
    LevelItemsDatabase() = default;
    explicit LevelItemsDatabase(std::vector<LevelItem> items) : items(std::move(items)) {}

    const std::vector<LevelItem>& Items() const { return items; }

    // Rebuilds the shape -> entry index map from `items` (nothing when `items` is empty). A
    // shape listed twice is an authoring error: the later entry is not added (the first one
    // answers) and Init returns false. The loader already refuses such files.
    bool Init();
    // The entry for `shape`, filling the map on first use; nullptr when no entry has the shape.
    const LevelItem* GetItem(Level::Item shape);
    // The first entry for `shape` by a linear search, without touching the map (for const users).
    const LevelItem* Find(Level::Item shape) const;

private:
    std::vector<LevelItem> items;
    std::map<Level::Item, int> itemsLink;
};
