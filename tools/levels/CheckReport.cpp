/*
 * Builds the text report for a level file and makes it printable. ReportLevels adds the loader's
 * findings, a table row and problem lines for each level, the duplicates and a verdict, while
 * report.problems runs along as the total behind that verdict. Only the finished text goes through
 * Printable, so that one call covers the names and messages in it.
 */
#include "tools/levels/CheckReport.h"

#include <fmt/format.h>

#include "game/levels/LevelRules.h"

namespace {

void AppendEscaped(std::string& out, unsigned char byte) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += "\\x";
    out += kHex[byte >> 4];
    out += kHex[byte & 15];
}

}  // namespace

std::string Printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        // Bytes from 0x80 up, other than the pairs below, are kept, so UTF-8 names stay readable;
        // 0x1b becomes the four characters \x1b.
        if ((b < 0x20 && b != '\n') || b == 0x7f) {
            AppendEscaped(out, b);
        } else if (b == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9f) {
            // U+0080 .. U+009F: the C1 controls (U+009B is a second way to start an escape).
            AppendEscaped(out, b);
            // ++i consumes the second byte, so C2 9B comes out as \xc2\x9b and is not looked at
            // twice.
            AppendEscaped(out, static_cast<unsigned char>(text[++i]));
        } else {
            out += text[i];
        }
    }
    return out;
}

CheckReport ReportLevels(const LevelsDatabase& levels, const LevelItemsDatabase& items, const ContentReport& loaded) {
    CheckReport report;
    report.problems = loaded.ErrorCount();
    std::string text = loaded.ToString();
    // The widths match the row format below; change both or the columns drift apart.
    text += fmt::format("{:>5} {:>8} {:>8} {:>8} {:>8}  {}\n", "level", "s1 items", "s1 obst", "s2 items", "s2 obst",
                        "name");
    for (int i = 0; i < levels.LevelsAmount(); ++i) {
        const Level& level = levels.Levels()[static_cast<std::size_t>(i)];
        const LevelCheck check = CheckLevel(level, items);
        text += fmt::format("{:>5} {:>8} {:>8} {:>8} {:>8}  {}\n", i + 1, check.stage1Normals, check.stage1Obstacles,
                            check.stage2Normals, check.stage2Obstacles, level.EditorName());
        for (const auto& p : check.problems) {
            // A negative index marks a problem of the level as a whole.
            if (p.itemIndex < 0) text += fmt::format("      level {}: {}\n", i + 1, p.message);
            else text += fmt::format("      level {} item {}: {}\n", i + 1, p.itemIndex, p.message);
        }
        if (check.moreProblems > 0)
            text += fmt::format("      level {}: {} more problem(s) not listed\n", i + 1, check.moreProblems);
        report.problems += check.ProblemCount();
    }
    for (const std::string& duplicate : FindDuplicateLevels(levels.Levels())) {
        ++report.problems;
        text += "      " + duplicate + "\n";
    }
    if (levels.LevelsAmount() < 48) {
        ++report.problems;
        text += fmt::format("      {} levels; the game numbers levels up to 48\n", levels.LevelsAmount());
    }
    // Has to come after every addition to report.problems.
    text += report.problems == 0 ? "ok\n" : fmt::format("{} problem(s)\n", report.problems);
    report.text = Printable(text);
    return report;
}
