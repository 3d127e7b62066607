// The content rules the level tool checks: each case is a small level with one fault.
#include <gtest/gtest.h>

#include "game/levels/LevelRules.h"
#include "tools/levels/CheckReport.h"

namespace {

using S = Level::ItemSave;
using I = Level::Item;

// Normal() and Mine() below build their items from these two kinds, so the checks can find a
// template, and with it a mesh shape, for each item in the cases.
LevelItemsDatabase Items() {
    ItemTemplate cube{"CubeItem", ItemTemplate::MeshShape::Cube};
    ItemTemplate sphere{"SphereItem", ItemTemplate::MeshShape::Sphere};
    return LevelItemsDatabase({LevelItem(I::Cube, cube), LevelItem(I::Sphere, sphere)});
}

// A negative y, the default, means the cube rests on the ground with its centre at half its size:
// size 0.4 gives y 0.2. Passing y lifts it, as the stacked and floating cases do.
S Normal(float x, float z, float size = 0.4f, float y = -1) {
    return S(I::Cube, ItemType::Normal, {x, y < 0 ? size / 2 : y, z}, {}, {size, size, size}, false);
}
S Mine(float x, float z) { return S(I::Sphere, ItemType::Obstacle, {x, 0.2f, z}, {}, {0.4f, 0.4f, 0.4f}, false); }

// One normal item on each stage, far from everything: a valid base to add faults to.
std::vector<S> Base() { return {Normal(1.0f, 5.0f), Normal(4.0f, 21.0f)}; }

// expected is only a part of the message, matched against all of a level's problems joined
// together, so a case still passes if its fault breaks further rules too.
struct Case {
    const char* what;
    std::vector<S> extra;
    const char* expected;  // empty: the level passes
};

TEST(LevelRules, EachFaultIsFoundAndCleanLevelsPass) {
    std::vector<S> wall;  // a full row of mines across the first playground at z 6
    // The step equals the mine's diameter of 0.4, so neighbours touch and leave no opening: 13
    // mines, from x 0.3 to 5.1.
    for (float x = 0.3f; x < 5.4f; x += 0.4f) wall.push_back(Mine(x, 6.0f));
    std::vector<S> walled = wall;
    walled.push_back(Normal(2.75f, 8.0f));
    std::vector<S> gapped;
    // Drops the five mines from x 1.9 to 3.5. The nearest ones left stand at 1.5 and 3.9 with
    // radius 0.2, which leaves an opening from 1.7 to 3.7, 2.0 wide.
    for (const S& m : wall)
        if (std::fabs(m.Position().x - 2.75f) > 1.0f) gapped.push_back(m);
    gapped.push_back(Normal(2.75f, 8.0f));

    // Numbers behind some rows: the stacked cubes meet exactly at height 0.4, and touching must
    // not count as overlap. A 0.6 cube has a footprint radius of 0.3 * sqrt(2), printed as 0.85
    // across. The overlapping pair is 0.2 and 0.1 apart on x and z, well inside a 0.4 cube.
    const Case cases[] = {
        {"clean", {}, ""},
        {"stack of two cubes touching", {Normal(3, 3, 0.4f), Normal(3, 3, 0.4f, 0.6f)}, ""},
        {"wall with a gap the hole fits", gapped, ""},
        {"item behind a closed wall", walled, "cannot be reached"},
        {"too wide", {Normal(3, 3, 0.6f)}, "footprint 0.85 is wider"},
        {"at the edge", {Normal(0.2f, 3)}, "closer than 0.10 to the playground edge"},
        {"outside the hole's reach", {Normal(0.45f, 3, 0.3f)}, "outside the hole's reach"},
        {"in the strip", {Normal(2.75f, 12)}, "connecting strip"},
        {"overlapping", {Normal(3, 3), Normal(3.2f, 3.1f)}, "overlaps item"},
        {"floating too high", {Normal(3, 3, 0.4f, 1.5f)}, "above"},
        {"mine on the start", {Mine(2.75f, 1.0f)}, "start point of stage 1"},
        {"mine next to an item", {Mine(1.5f, 5.0f)}, "would touch obstacle"},
        {"stage-2 item on the transfer path", {Normal(2.75f, 16.5f)}, "path of the stage transfer"},
    };
    LevelItemsDatabase items = Items();
    for (const Case& c : cases) {
        // Each case starts from a new base with a normal item on both stages, since an empty stage
        // is a problem of its own and would fail the rows that expect none.
        std::vector<S> saves = Base();
        saves.insert(saves.end(), c.extra.begin(), c.extra.end());
        LevelCheck check = CheckLevel(Level("t", saves), items);
        std::string all;
        for (const auto& p : check.problems) all += std::to_string(p.itemIndex) + ": " + p.message + "\n";
        if (std::string(c.expected).empty()) EXPECT_TRUE(check.Ok()) << c.what << "\n" << all;
        else EXPECT_NE(all.find(c.expected), std::string::npos) << c.what << "\n" << all;
    }
}

TEST(LevelRules, CountsPerStageAndEmptyStages) {
    LevelItemsDatabase items = Items();
    // The stage is told from z alone here: items at z 3 and 8 count for stage 1, the one at z 20
    // for stage 2.
    LevelCheck check = CheckLevel(Level("t", {Normal(1, 3), Normal(2, 3), Mine(4.5f, 8), Normal(1, 20)}), items);
    EXPECT_EQ(check.stage1Normals, 2);
    EXPECT_EQ(check.stage1Obstacles, 1);
    EXPECT_EQ(check.stage2Normals, 1);
    EXPECT_EQ(check.stage2Obstacles, 0);
    LevelCheck empty = CheckLevel(Level("t", {Normal(1, 3)}), items);
    // Fatal on purpose: the next lines read problems[0], which must exist. Index -1 marks a
    // problem of the whole level, not of one item.
    ASSERT_FALSE(empty.Ok());
    EXPECT_EQ(empty.problems[0].itemIndex, -1);
    EXPECT_NE(empty.problems[0].message.find("stage 2 has 0 normal items"), std::string::npos);
}

TEST(LevelRules, FootprintOfTurnedAndTiltedItems) {
    ItemTemplate cube{"c", ItemTemplate::MeshShape::Cube};
    ItemTemplate sphere{"s", ItemTemplate::MeshShape::Sphere};
    S upright(I::Cube, ItemType::Normal, {}, {0, 30, 0}, {0.4f, 1, 0.4f}, false);
    S tilted(I::Cube, ItemType::Normal, {}, {45, 0, 0}, {0.4f, 1, 0.4f}, false);
    // Turning about y keeps the base flat, so the radius is half the base diagonal, 0.283,
    // whatever the angle.
    EXPECT_NEAR(FootprintRadius(upright, cube), 0.2f * std::sqrt(2.0f), 1e-5f);
    // A tilted box is bounded by half its full space diagonal, about 0.574, and not by its exact
    // outline at 45 degrees.
    EXPECT_NEAR(FootprintRadius(tilted, cube), 0.5f * std::sqrt(0.16f + 1 + 0.16f), 1e-5f);
    EXPECT_NEAR(HalfHeight(upright, cube), 0.5f, 1e-6f);
    // A sphere of scale 0.5, 0.5, 0.3 gets half of 0.5; the smaller z scale does not shrink it.
    EXPECT_NEAR(FootprintRadius(S(I::Sphere, ItemType::Normal, {}, {}, {0.5f, 0.5f, 0.3f}, false), sphere), 0.25f,
                1e-6f);
}

// Thousands of items on one spot: every pair overlaps. The check keeps a bounded list and
// counts the rest, so the tool's memory does not grow with the square of the items.
TEST(LevelRules, ProblemsPerLevelAreBoundedAndTheRestCounted) {
    std::vector<S> pile(2000, Normal(2.0f, 5.0f));
    // Fills stage 2, so that the count below holds overlaps only and no empty-stage problem.
    pile.push_back(Normal(4.0f, 21.0f));
    const LevelCheck check = CheckLevel(Level("pile", pile), Items());
    EXPECT_EQ(check.problems.size(), LevelRules{}.maxProblems);
    // n items on one spot make n(n-1)/2 pairs, here 1,999,000; the count covers the unlisted ones
    // as well.
    EXPECT_EQ(check.ProblemCount(), 2000 * 1999 / 2);
    EXPECT_FALSE(check.Ok());

    const CheckReport report = ReportLevels(LevelsDatabase({Level("pile", pile)}), Items(), ContentReport{});
    EXPECT_EQ(report.problems, 2000 * 1999 / 2 + 1);  // and "1 levels; the game numbers levels up to 48"
    // The 100 is the number of problems listed for a level, so this text must change together with
    // maxProblems.
    EXPECT_NE(report.text.find("level 1: " + std::to_string(2000 * 1999 / 2 - 100) + " more problem(s) not listed"),
              std::string::npos);
    EXPECT_LT(report.text.size(), 20000u);
}

TEST(LevelReport, NamesFromTheFileCannotDriveTheTerminal) {
    EXPECT_EQ(Printable("plain name\n"), "plain name\n");
    // Tab is escaped like the other control bytes, while the newline in the line above stays.
    EXPECT_EQ(Printable("red\x1b[31m\tbell\a\x7f"), "red\\x1b[31m\\x09bell\\x07\\x7f");
    // The bytes c2 9b are U+009B in UTF-8, a one-character form of ESC [. The literal is split
    // because the compiler would otherwise read the 2 as a further hex digit of \x9b.
    EXPECT_EQ(Printable("csi \xc2\x9b"
                        "2J"),
              "csi \\xc2\\x9b2J");
    EXPECT_EQ(Printable("caf\xc3\xa9 \xe6\xb0\xb4"), "caf\xc3\xa9 \xe6\xb0\xb4");  // text stays text

    const std::vector<S> base = Base();
    // Checks that ReportLevels itself escapes the level name; testing Printable alone would not
    // show that the report uses it.
    const CheckReport report = ReportLevels(LevelsDatabase({Level("evil\x1b]0;owned\x07", base)}), Items(),
                                            ContentReport{});
    EXPECT_EQ(report.text.find('\x1b'), std::string::npos) << report.text;
    EXPECT_NE(report.text.find("evil\\x1b]0;owned\\x07"), std::string::npos) << report.text;
}

}  // namespace
