/*
 * Checks how levels are found by number and item templates by shape, on databases built in memory.
 * Level numbers start at 1 and indices at 0. A number that has no playable level leads to a random
 * draw, and the tests replace the random source with a lambda that records the count it is
 * offered, so they see both the level returned and how many candidates there were.
 */
#include <gtest/gtest.h>

#include "game/levels/LevelItemsDatabase.h"
#include "game/levels/LevelsDatabase.h"

namespace {

// One item is enough to make a level usable; a level without items counts as broken.
std::vector<Level::ItemSave> OneCube() {
    return {Level::ItemSave(Level::Item::Cube, ItemType::Normal, {1, 0, 1}, {}, Vector3::one(), false)};
}

LevelsDatabase ThreeLevels() {
    std::vector<Level> levels;
    for (const char* name : {"a", "b", "c"}) levels.emplace_back(name, OneCube());
    return LevelsDatabase(std::move(levels));
}

TEST(LevelsDatabase, NumbersInsideAreDirectOutsideAreRandom) {
    LevelsDatabase db = ThreeLevels();
    std::vector<int> asked;
    // Returning 2 picks the third candidate, so a drawn level shows up as "c".
    db.SetRandomSource([&asked](int count) {
        asked.push_back(count);
        return 2;
    });
    EXPECT_EQ(db.GetLevelByNumber(1)->EditorName(), "a");
    EXPECT_EQ(db.GetLevelByNumber(3)->EditorName(), "c");
    EXPECT_TRUE(asked.empty());
    // Covers both sides of the range 1 to 3. The smallest int is the extreme case: taking one off
    // it to get an index would overflow.
    for (int number : {0, 4, -7, 1000, std::numeric_limits<int>::min()})
        EXPECT_EQ(db.GetLevelByNumber(number)->EditorName(), "c") << number;
    // Five draws, each offered 3 candidates; the direct lookups above added none.
    EXPECT_EQ(asked, std::vector<int>(5, 3));
    // The same object each time: a retry replays it.
    EXPECT_EQ(db.GetLevelByNumber(2), db.GetLevelByIndex(1));
}

// A broken level (no items) stays at its number, so the later levels keep theirs; asked for, it
// plays a random level that has items, as a number past the database does.
TEST(LevelsDatabase, ABrokenLevelKeepsItsNumberAndPlaysARandomUsableLayout) {
    std::vector<Level> levels;
    levels.emplace_back("a", OneCube());
    levels.emplace_back("broken", std::vector<Level::ItemSave>{});
    levels.emplace_back("c", OneCube());
    levels.emplace_back("d", OneCube());
    LevelsDatabase db(std::move(levels));
    EXPECT_EQ(db.LevelsAmount(), 4);
    EXPECT_EQ(db.UsableLevelsAmount(), 3);
    std::vector<int> asked;
    int next = 0;
    // Captures next by reference, so the test steers each draw by changing it.
    db.SetRandomSource([&](int count) {
        asked.push_back(count);
        return next;
    });
    EXPECT_EQ(db.GetLevelByNumber(3)->EditorName(), "c");
    EXPECT_EQ(db.GetLevelByNumber(4)->EditorName(), "d");
    EXPECT_TRUE(asked.empty());
    const char* drawn[] = {"a", "c", "d"};  // the usable ones, in order
    for (next = 0; next < 3; ++next) EXPECT_EQ(db.GetLevelByNumber(2)->EditorName(), drawn[next]);
    // The loop left next at 3, one past the last usable index, so this draw is out of range and
    // the first usable level answers.
    EXPECT_EQ(db.GetLevelByNumber(9)->EditorName(), "a");  // past the end: also among the usable
    EXPECT_EQ(asked, std::vector<int>(4, 3));

    // Two levels without items: there is nothing to draw from, so the answer is null and not a
    // broken level.
    LevelsDatabase none(std::vector<Level>(2));
    EXPECT_EQ(none.GetLevelByNumber(1), nullptr);
}

TEST(LevelsDatabase, DefaultRandomStaysInRangeAndEmptyGivesNull) {
    LevelsDatabase db = ThreeLevels();
    for (int i = 0; i < 50; ++i) {
        const Level* l = db.GetLevelByIndex(-1);
        ASSERT_NE(l, nullptr);
        // The address must lie inside the database's own array, which shows that a stored level is
        // returned and not a copy.
        EXPECT_GE(l, &db.Levels()[0]);
        EXPECT_LE(l, &db.Levels()[2]);
    }
    db.SetRandomSource([](int) { return 99; });  // a broken source must not index out of range
    EXPECT_EQ(db.GetLevelByIndex(5), &db.Levels()[0]);
    EXPECT_EQ(LevelsDatabase{}.GetLevelByNumber(1), nullptr);
}

TEST(LevelItemsDatabase, FillsItsMapOnFirstUseAndAnswersNullForMissingShapes) {
    ItemTemplate cube{"CubeItem"}, pyramid{"PiramideItem"};
    // Listed in a different order from the enum, so a lookup by position would give the wrong
    // template. Init is not called first.
    LevelItemsDatabase db({LevelItem(Level::Item::Piramide, pyramid), LevelItem(Level::Item::Cube, cube)});
    ASSERT_NE(db.GetItem(Level::Item::Cube), nullptr);
    EXPECT_EQ(db.GetItem(Level::Item::Cube)->Template().name, "CubeItem");
    EXPECT_EQ(db.GetItem(Level::Item::Piramide)->PartType(), Level::Item::Piramide);
    EXPECT_EQ(db.GetItem(Level::Item::Sphere), nullptr);
    EXPECT_EQ(LevelItemsDatabase{}.GetItem(Level::Item::Cube), nullptr);
}

// Init reports the duplicate by returning false, but the database stays usable and keeps the entry
// listed first.
TEST(LevelItemsDatabase, DuplicateShapeFailsInitAndTheFirstEntryAnswers) {
    LevelItemsDatabase db({LevelItem(Level::Item::Cube, {"First"}), LevelItem(Level::Item::Cube, {"Second"})});
    EXPECT_FALSE(db.Init());
    EXPECT_EQ(db.GetItem(Level::Item::Cube)->Template().name, "First");
}

// Pins each number, so that reordering the enumerators or inserting one in between fails here.
TEST(LevelEnums, ValuesAreTheStoredOnes) {
    EXPECT_EQ(static_cast<int>(Level::Item::Cube), 0);
    EXPECT_EQ(static_cast<int>(Level::Item::Sphere), 1);
    EXPECT_EQ(static_cast<int>(Level::Item::Cylinder), 2);
    EXPECT_EQ(static_cast<int>(Level::Item::Piramide), 3);
    EXPECT_EQ(static_cast<int>(ItemType::Normal), 0);
    EXPECT_EQ(static_cast<int>(ItemType::Obstacle), 1);
}

}  // namespace
