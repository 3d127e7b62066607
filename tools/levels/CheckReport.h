#pragma once

#include <string>
#include <string_view>

#include "game/levels/ContentLoader.h"
#include "game/levels/LevelItemsDatabase.h"
#include "game/levels/LevelsDatabase.h"

// What `sinkhole-levels check` prints for a level file: the loader's findings, one row of counts
// per level with its name, each level's problems (at most LevelRules::maxProblems, then a count
// of the rest), duplicate levels and a last line "ok" or "N problem(s)".
struct CheckReport {
    std::string text;  // terminal-safe (see Printable)
    int problems = 0;
};

CheckReport ReportLevels(const LevelsDatabase& levels, const LevelItemsDatabase& items, const ContentReport& loaded);

// `text` with every control character but the line break written as \xNN (C1 controls, which
// arrive as two UTF-8 bytes, included), so names from a file cannot drive the terminal.
std::string Printable(std::string_view text);
