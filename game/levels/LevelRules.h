#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "game/levels/ItemTemplate.h"
#include "game/levels/Level.h"
#include "game/levels/LevelItemsDatabase.h"

// Geometry of placed items and the content rules a shipped level must meet (used by the
// `sinkhole-levels check` tool, the level generator and the content tests). The loader applies
// only the hard limits (an item the game cannot place or swallow); these rules are stricter.

// Radius of a circle in the x-z plane that holds the item's footprint, world units. Exact for
// items turned only about y; a bounding sphere (conservative) when tilted.
float FootprintRadius(const Level::ItemSave& save, const ItemTemplate& itemTemplate);
// Half the item's vertical extent, world units (same conservative rule when tilted).
float HalfHeight(const Level::ItemSave& save, const ItemTemplate& itemTemplate);

struct LevelRules {
    float maxFootprint = 0.7f;       // longest footprint diameter of any item
    float edgeMargin = 0.1f;         // footprint to playground edge
    float obstacleClearance = 0.1f;  // extra gap between a hole centred on a normal item and any obstacle
    float pathClearance = 0.02f;     // extra gap the hole keeps from obstacles while travelling
    float startClearance = 0.3f;     // extra gap between the hole's start points and any obstacle
    float corridorClearance = 0.3f;  // extra gap between the transfer path and any stage-2 item
    float cellSize = 0.05f;          // reachability grid, world units
    float maxTopY = 1.6f;            // highest top of any item (the trigger must reach it)
    float overlapTolerance = 0.01f;  // items may touch, not interpenetrate
    int minNormalPerStage = 1;
    std::size_t maxProblems = 100;  // problems kept per level; the rest are only counted
};

struct LevelCheck {
    struct Problem {
        int itemIndex = -1;  // index in Level::Items(), -1 for the level as a whole
        std::string message;
    };
    int stage1Normals = 0;
    int stage1Obstacles = 0;
    int stage2Normals = 0;
    int stage2Obstacles = 0;
    int stripItems = 0;
    std::vector<Problem> problems;  // at most LevelRules::maxProblems, the first ones found
    int moreProblems = 0;           // found beyond that, not kept

    bool Ok() const { return problems.empty() && moreProblems == 0; }
    int ProblemCount() const { return static_cast<int>(problems.size()) + moreProblems; }
};

// Checks one level: every item's shape has a template, sizes, bounds with margins, overlaps,
// counts per stage, the hole's start points, the transfer corridor, and reachability: every
// normal item must be reachable from its stage's start point by a hole (radius 0.5) that keeps
// `pathClearance` from every obstacle's footprint, on a grid whose free cells are free in
// their whole square (so a reported path is a real one).
LevelCheck CheckLevel(const Level& level, const LevelItemsDatabase& items, const LevelRules& rules = {});

// Pairs of levels with identical item lists, as "level A and level B" messages (1-based).
std::vector<std::string> FindDuplicateLevels(const std::vector<Level>& levels);
