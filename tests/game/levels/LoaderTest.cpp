// Bad input: every case is reported with its file and entry, and what is still usable loads.
#include <gtest/gtest.h>

#include "game/levels/ContentLoader.h"

namespace {

// One valid template for each of the four shapes, all of size 1, so an item's scale is also its
// size in world units. The local report is dropped because this input is not what the tests
// examine.
LevelItemsDatabase UnitItems() {
    ContentReport report;
    return ParseLevelItemsDatabase(R"({"items": [
        {"partType": "Cube", "template": {"name": "CubeItem", "mesh": "cube", "size": [1,1,1], "collider": {"shape": "box"}, "mass": 1}},
        {"partType": "Sphere", "template": {"name": "SphereItem", "mesh": "sphere", "size": [1,1,1], "collider": {"shape": "sphere"}, "mass": 1}},
        {"partType": "Cylinder", "template": {"name": "CylinderItem", "mesh": "cylinder", "size": [1,1,1], "collider": {"shape": "cylinder"}, "mass": 1}},
        {"partType": "Piramide", "template": {"name": "PiramideItem", "mesh": "pyramid", "size": [1,1,1], "collider": {"shape": "convex"}, "mass": 1}}]})",
                                   "items.json", report);
}

// Builds one level with a good cube at index 0 and the given text at index 1. The text is pasted
// in unquoted, so it has to be a complete JSON value; that is how the bare number 42 can stand in
// for an item.
std::string OneLevel(const std::string& badItem) {
    return R"({"levels": [{"editorName": "L", "items": [
        {"item": "Cube", "type": "Normal", "position": [1, 0.2, 2], "scale": [0.4, 0.4, 0.4]},)" +
           badItem + R"(]}]})";
}

// One row of the table: a label for failure messages, the JSON of the item, and the words the
// report has to contain.
struct BadItemCase {
    const char* what;
    std::string item;
    const char* expected;  // part of the message
};

TEST(LevelLoader, BadItemsAreSkippedAndReported) {
    // Each row breaks one rule and leaves the rest of the item valid, so the message can only come
    // from that rule. In "beside the strip", x 1 at z 12 is refused, while the next test accepts x
    // 2.9 at the same z. In "too big to fall", a cube of scale 0.8 is 0.8 wide and about 1.13
    // across its diagonal; the good cube of 0.4 measures about 0.57 across.
    const BadItemCase cases[] = {
        {"unknown shape", R"({"item": "Torus", "type": "Normal", "position": [1, 0, 1]})", "unknown shape \"Torus\""},
        {"unknown type", R"({"item": "Cube", "type": "Bomb", "position": [1, 0, 1]})", "unknown type"},
        {"no position", R"({"item": "Cube", "type": "Normal"})", "position: missing"},
        {"short vector", R"({"item": "Cube", "type": "Normal", "position": [1, 0]})", "three numbers"},
        {"text in vector", R"({"item": "Cube", "type": "Normal", "position": [1, "a", 2]})", "three numbers"},
        {"left of the ground", R"({"item": "Cube", "type": "Normal", "position": [-0.5, 0, 2]})", "outside the ground"},
        {"past the far end", R"({"item": "Cube", "type": "Normal", "position": [1, 0, 25.5]})", "outside the ground"},
        {"below the ground", R"({"item": "Cube", "type": "Normal", "position": [1, -2, 2]})", "outside 0 .. 5"},
        {"beside the strip", R"({"item": "Cube", "type": "Normal", "position": [1, 0, 12]})",
         "beside the connecting strip"},
        {"zero scale", R"({"item": "Cube", "type": "Normal", "position": [1, 0, 2], "scale": [0, 1, 1]})", "scale 0"},
        {"too big to fall", R"({"item": "Cube", "type": "Normal", "position": [2, 0, 2], "scale": [0.8, 0.8, 0.8]})",
         "does not fit through the hole"},
        {"not an object", R"(42)", "must be an object"},
        {"bad flag", R"({"item": "Cube", "type": "Normal", "position": [1, 0, 2], "isStatic": "yes"})",
         "true or false"},
    };
    LevelItemsDatabase items = UnitItems();
    for (const BadItemCase& c : cases) {
        ContentReport report;
        // Passing the item database turns on the check against the hole, which needs the template
        // size as well as the scale. Tests that leave it out load cubes at the default scale of 1
        // without that complaint. The report is new for each row, so no message carries over from
        // an earlier one.
        LevelsDatabase db = ParseLevelsDatabase(OneLevel(c.item), "levels.json", report, &items);
        ASSERT_EQ(db.LevelsAmount(), 1) << c.what;
        EXPECT_EQ(db.Levels()[0].Items().size(), 1u) << c.what << ": the good item stays, the bad one goes";
        ASSERT_TRUE(report.HasErrors()) << c.what;
        std::string text = report.ToString();
        EXPECT_NE(text.find(c.expected), std::string::npos) << c.what << "\n" << text;
        EXPECT_NE(text.find("levels.json"), std::string::npos) << c.what;
        // The message gives the item's place in the file, index 1, although the loaded level holds
        // just one item.
        EXPECT_NE(text.find("levels[0] \"L\" items[1]"), std::string::npos) << c.what << "\n" << text;
    }
}

TEST(LevelLoader, AcceptsItemsOnTheStripAndDefaults) {
    ContentReport report;
    LevelsDatabase db = ParseLevelsDatabase(
        OneLevel(R"({"item": "Sphere", "type": "Normal", "position": [2.9, 0.2, 12]})"), "levels.json", report);
    // Stricter than having no errors: no issue of any kind may be reported. It is an ASSERT
    // because a skipped item would leave nothing at index 1 for the next line to read.
    ASSERT_TRUE(report.Issues().empty()) << report.ToString();
    const Level::ItemSave& s = db.Levels()[0].Items()[1];
    // The JSON gives no scale, rotation or isStatic, so these are the defaults: full size,
    // unrotated, not static.
    EXPECT_EQ(s.Scale(), Vector3::one());
    EXPECT_EQ(s.Rotation(), Vector3::zero());
    EXPECT_FALSE(s.IsStatic());
}

// Here levels is the expected LevelsAmount, which includes broken levels that keep their place.
struct BadFileCase {
    const char* what;
    const char* text;
    int levels;
    const char* expected;
};

TEST(LevelLoader, BadFilesKeepWhatCanBePlayed) {
    // The first four rows fail before a single level is read and give 0. The last has four
    // entries, of which the second lacks type and position and the third is not an object; both
    // still count, so the amount is 4. Its message uses both ways of counting: levels[1] is the
    // index in the file, level 2 the number the player reaches.
    const BadFileCase cases[] = {
        {"not JSON", "{\"levels\": [", 0, "not valid JSON"},
        {"an array at the top", "[]", 0, "top level must be an object"},
        {"no levels key", "{}", 0, "levels: missing"},
        {"levels not an array", R"({"levels": 3})", 0, "must be an array"},
        {"one level broken", R"({"levels": [{"items": [{"item": "Cube", "type": "Normal", "position": [1,0,1]}]},
                                             {"editorName": "bad", "items": [{"item": "Cube"}]},
                                             "nope",
                                             {"items": [{"item": "Cube", "type": "Obstacle", "position": [2,0,17]}]}]})",
         4, "levels[1] \"bad\": no usable items; level 2 plays a random layout"},
    };
    for (const BadFileCase& c : cases) {
        ContentReport report;
        LevelsDatabase db = ParseLevelsDatabase(c.text, "levels.json", report);
        EXPECT_EQ(db.LevelsAmount(), c.levels) << c.what;
        EXPECT_NE(report.ToString().find(c.expected), std::string::npos) << c.what << "\n" << report.ToString();
    }
}

// Broken levels keep their places: the level after them is still found at its own number.
TEST(LevelLoader, BrokenLevelsKeepTheNumbersOfTheLaterOnes) {
    // Two kinds of broken level stand in the middle: an entry that is not an object, and an object
    // with an empty item list. Both become placeholders at numbers 2 and 3, so "fourth" stays at
    // index 3 and number 4.
    ContentReport report;
    LevelsDatabase db = ParseLevelsDatabase(
        R"({"levels": [{"items": [{"item": "Cube", "type": "Normal", "position": [1,0,1]}]},
                                                            "nope",
                                                            {"editorName": "empty", "items": []},
                                                            {"editorName": "fourth", "items": [{"item": "Cube", "type": "Normal", "position": [2,0,2]}]}]})",
        "levels.json", report);
    ASSERT_EQ(db.LevelsAmount(), 4);
    EXPECT_EQ(db.Levels()[3].EditorName(), "fourth");
    EXPECT_EQ(db.GetLevelByNumber(4)->EditorName(), "fourth");
    // Exactly one error for each broken level; the two good ones add none.
    EXPECT_EQ(report.ErrorCount(), 2) << report.ToString();
    for (const char* expected : {"level 2 plays a random layout", "level 3 plays a random layout"})
        EXPECT_NE(report.ToString().find(expected), std::string::npos) << expected << "\n" << report.ToString();
    // Nothing usable at all: no levels.
    ContentReport none;
    // Placeholders are kept only beside at least one usable level. With both entries broken the
    // result is 0 levels, not 2, since a random layout would have nothing to draw from.
    EXPECT_EQ(ParseLevelsDatabase(R"({"levels": ["nope", {"items": []}]})", "levels.json", none).LevelsAmount(), 0);
    EXPECT_NE(none.ToString().find("no levels loaded"), std::string::npos) << none.ToString();
}

TEST(LevelLoader, MissingFileIsReported) {
    ContentReport report;
    // Takes a path, unlike the Parse functions, which take the text and a name to use in messages.
    // A file that cannot be read gives an empty database and a reported error.
    LevelsDatabase db = LoadLevelsDatabase("/nonexistent/levels.json", report);
    EXPECT_EQ(db.LevelsAmount(), 0);
    EXPECT_NE(report.ToString().find("/nonexistent/levels.json: error: cannot read the file (no such file)"),
              std::string::npos);
}

TEST(ItemLoader, DuplicatesAndGapsAreReported) {
    ContentReport report;
    // Only the first entry is good. The second repeats the shape Cube, the third reuses the name
    // "CubeItem", the fourth names an unknown mesh and the fifth has a negative mass, so five
    // entries shrink to one.
    LevelItemsDatabase db = ParseLevelItemsDatabase(R"({"items": [
        {"partType": "Cube", "template": {"name": "CubeItem", "mesh": "cube", "size": [1,1,1], "collider": {"shape": "box"}, "mass": 1}},
        {"partType": "Cube", "template": {"name": "OtherCube", "mesh": "cube", "size": [2,2,2], "collider": {"shape": "box"}, "mass": 1}},
        {"partType": "Sphere", "template": {"name": "CubeItem", "mesh": "sphere", "size": [1,1,1], "collider": {"shape": "sphere"}, "mass": 1}},
        {"partType": "Cylinder", "template": {"name": "Cyl", "mesh": "tube", "size": [1,1,1], "collider": {"shape": "cylinder"}, "mass": 1}},
        {"partType": "Piramide", "template": {"name": "Pyr", "mesh": "pyramid", "size": [1,1,1], "collider": {"shape": "convex"}, "mass": -1}}]})",
                                                    "items.json", report);
    ASSERT_EQ(db.Items().size(), 1u);
    EXPECT_EQ(db.Items()[0].Template().name, "CubeItem");
    EXPECT_EQ(db.Items()[0].Template().size, Vector3::one()) << "the first entry of a shape stays";
    std::string text = report.ToString();
    // The last message shows that gaps are judged by what was kept: Sphere is listed in the file,
    // but its entry was rejected, so the shape counts as missing.
    for (const char* expected :
         {"items[1] Cube: shape Cube is listed twice", "template name \"CubeItem\" is used twice",
          "unknown mesh \"tube\"", "items[4] Piramide template.mass", "no entry for shape Sphere"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
}

TEST(SettingsLoader, EmptyAspectTableFallsBackToOneRow) {
    ContentReport report;
    // An empty table is an error, yet one row is filled in, so code that picks a row finds at
    // least one. The row is 0.5625, which is 9 / 16, and movingSpeed is still taken from the file.
    CameraSettings camera = ParseCameraSettings(R"({"aspectRatiosSettings": [], "movingSpeed": 7})", "camera.json",
                                                report);
    ASSERT_EQ(camera.aspectRatiosSettings.size(), 1u);
    EXPECT_FLOAT_EQ(camera.aspectRatiosSettings[0].aspectRatio, 0.5625f);
    EXPECT_FLOAT_EQ(camera.movingSpeed, 7.0f);
    EXPECT_NE(report.ToString().find("camera.json: error: aspectRatiosSettings: the aspect table is empty"),
              std::string::npos)
        << report.ToString();
}

TEST(SettingsLoader, BadFieldsKeepTheirDefaultsAndTheRestLoads) {
    ContentReport report;
    HoleSettings hole = ParseHoleSettings(
        R"({"absorbForce": "strong", "sqrHoleRadius": 0.3, "wallMesh": {"segments": 30, "depth": 2}})", "hole.json",
        report);
    // Compared with a default-constructed HoleSettings instead of a literal, so the test still
    // holds when a default changes.
    EXPECT_FLOAT_EQ(hole.absorbForce, HoleSettings{}.absorbForce);
    EXPECT_FLOAT_EQ(hole.sqrHoleRadius, 0.3f);
    EXPECT_EQ(hole.wallMesh.segments, HoleSettings{}.wallMesh.segments);
    // The fallback works field by field: depth is kept although segments beside it was refused.
    EXPECT_FLOAT_EQ(hole.wallMesh.depth, 2.0f);
    EXPECT_EQ(report.ErrorCount(), 2) << report.ToString();

    ContentReport audioReport;
    // A negative duration is refused by itself, and the valid 400 next to it is kept.
    AudioSettings audio = ParseAudioSettings(R"({"vibrations": {"shortVibration": -5, "longVibration": 400}})",
                                             "audio.json", audioReport);
    EXPECT_EQ(audio.vibrations.shortVibration, AudioSettings{}.vibrations.shortVibration);
    EXPECT_EQ(audio.vibrations.longVibration, 400);
    EXPECT_NE(audioReport.ToString().find("vibrations.shortVibration"), std::string::npos);

    ContentReport sceneReport;
    // An explicitly empty list is treated as an error and the default children stay.
    SceneLayout scene = ParseSceneLayout(R"({"pathSpheres": {"children": []}})", "scene.json", sceneReport);
    EXPECT_FALSE(scene.pathSpheres.children.empty()) << "the controller reads the first child";
    EXPECT_TRUE(sceneReport.HasErrors());
}

// A preset is dropped whole when one of its colours cannot be read, unlike the settings above,
// where a bad field falls back to its default. Colours may be written as six or eight hex digits
// or as an array of numbers.
TEST(ColorsLoader, PresetWithABadColourIsSkipped) {
    ContentReport report;
    auto presets = ParseColorsPresets(R"({"presets": [
        {"name": "good", "item": {"albedo": "#FF8000"}, "obstacle": {"albedo": [1, 0, 0]}, "ground": {"albedo": "#FFFFFF80"},
         "borders": {"albedo": "#000000"}, "backSea": {"albedo": "#0000FF", "emission": "#102030", "emissionEnabled": true}},
        {"name": "bad", "item": {"albedo": "orange"}, "obstacle": {"albedo": "#FF0000"}, "ground": {"albedo": "#FFFFFF"},
         "borders": {"albedo": "#000000"}, "backSea": {"albedo": "#0000FF"}}]})",
                                      "presets.json", report);
    ASSERT_EQ(presets.size(), 1u);
    // Hex 80 is 128, so "#FF8000" gives 1, 128 / 255 and 0; with no alpha digits, alpha is 1.
    EXPECT_EQ(presets[0].item.albedo, Color(1.0f, 128 / 255.0f, 0.0f, 1.0f));
    // The last two of eight digits are the alpha: 80 gives 128 / 255, about 0.502.
    EXPECT_FLOAT_EQ(presets[0].ground.albedo.a, 128 / 255.0f);
    EXPECT_TRUE(presets[0].backSea.emissionEnabled);
    // The item has no emissionEnabled key, so emission stays off.
    EXPECT_FALSE(presets[0].item.emissionEnabled);
    // The message names the preset by its index in the file, its name and the exact field, though
    // the preset itself is not in the result.
    EXPECT_NE(report.ToString().find("presets[1] \"bad\".item.albedo"), std::string::npos) << report.ToString();
}

}  // namespace
