#pragma once

// Loading the game's content from the JSON files under assets/. Every loader reports problems
// into a ContentReport (file, entry, what is wrong, what was done about it) and never throws:
// a file that is missing or not JSON gives the defaults (or an empty database); a bad entry is
// skipped or keeps its default, and everything else of the file is still used.
//
// File formats (all UTF-8 JSON; vectors are [x, y, z] arrays of numbers; extra keys are
// ignored so files may carry comments as "//" keys):
//
// assets/levels/levels.json — the levels database, level 1 first:
//   { "format": "sinkhole-levels", "version": 1,
//     "levels": [
//       { "editorName": "01 tutorial: first bites",
//         "items": [
//           { "item": "Cube", "type": "Normal", "position": [2.75, 0.2, 3.0],
//             "rotation": [0, 45, 0], "scale": [0.4, 0.4, 0.4], "isStatic": false }, ... ] }, ... ] }
//   item: "Cube" | "Sphere" | "Cylinder" | "Piramide"; type: "Normal" | "Obstacle";
//   position (world units) required; rotation (Euler degrees) defaults to [0, 0, 0]; scale
//   defaults to [1, 1, 1]; isStatic defaults to false. An item is skipped when a field is
//   invalid, when it lies outside the ground (x 0..5.5; z 0..25; y 0..5; on the 1.0-wide strip
//   around x 2.75 when 9.5 <= z <= 15.5), when a scale is not in (0, 10], or, when the item
//   database is given, when its shape has no entry or its footprint is not smaller than the
//   hole (diameter 1.0). A level left without items is dropped (later levels move up).
//
// assets/items/items.json — the item database, one entry per shape:
//   { "format": "sinkhole-items", "version": 1,
//     "items": [ { "partType": "Cube",
//                  "template": { "name": "CubeItem", "mesh": "cube", "size": [1, 1, 1],
//                                "segments": 0, "collider": { "shape": "box", "size": [1, 1, 1] },
//                                "mass": 1.0 } }, ... ] }
//   mesh: "cube" | "sphere" | "cylinder" | "pyramid"; collider shape: "box" | "sphere" |
//   "cylinder" | "convex". A duplicate shape or a duplicate template name is skipped (the first
//   entry stays); a shape without entry is reported.
//
// assets/settings/{game,audio,hole,camera,sea,scene}.json — one object each, the fields of the
// records in SettingsAssets.h under the same names (nested records as nested objects, e.g.
// audio.json { "sounds": { "soundCooldown": 0.08, ... }, "vibrations": { ... } }; camera.json
// { "aspectRatiosSettings": [ { "ratioLabel": "9:16", "aspectRatio": 0.5625,
// "cameraOffset": [2.75, 10.3, -0.7] } ], "movingSpeed": 6, "shake": { ... } }; scene.json
// { "gates": { "position": [...], "size": [...] }, "borders": [ { "position": [...],
// "size": [...] } ], "pathSpheres": { "position": [...], "children": [[...], ...],
// "childScale": [...] }, "poolPrewarm": 64 }).
//
// assets/colors/presets.json — the colour presets:
//   { "presets": [ { "name": "sunset",
//                    "item":     { "albedo": "#FFB347", "emission": "#000000", "emissionEnabled": false },
//                    "obstacle": { ... }, "ground": { ... }, "borders": { ... }, "backSea": { ... } } ] }
//   Colours are "#RRGGBB" or "#RRGGBBAA" strings or [r, g, b(, a)] arrays of 0..1 floats.
//   A preset with a bad colour is skipped.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "game/levels/ColorsPreset.h"
#include "game/levels/LevelItemsDatabase.h"
#include "game/levels/LevelsDatabase.h"
#include "game/levels/SettingsAssets.h"

struct ContentIssue {
    enum class Severity { Warning, Error };
    Severity severity = Severity::Error;
    std::string file;   // as given to the loader
    std::string entry;  // e.g. "levels[11] \"12 rings\" items[4]"; empty for the whole file
    std::string message;

    std::string ToString() const;  // "file: entry: message"
};

// What the loaders found wrong. An error means something was dropped or replaced by a default;
// a warning means the content loads as written but looks wrong.
class ContentReport {
public:
    void Error(std::string file, std::string entry, std::string message);
    void Warning(std::string file, std::string entry, std::string message);

    const std::vector<ContentIssue>& Issues() const { return issues; }
    bool HasErrors() const;
    int ErrorCount() const;
    std::string ToString() const;  // one issue per line

private:
    std::vector<ContentIssue> issues;
};

// Paths below the assets folder.
namespace ContentPaths {
inline constexpr const char* Levels = "levels/levels.json";
inline constexpr const char* Items = "items/items.json";
inline constexpr const char* GameSettings = "settings/game.json";
inline constexpr const char* AudioSettings = "settings/audio.json";
inline constexpr const char* HoleSettings = "settings/hole.json";
inline constexpr const char* CameraSettings = "settings/camera.json";
inline constexpr const char* SeaSettings = "settings/sea.json";
inline constexpr const char* SceneLayout = "settings/scene.json";
inline constexpr const char* ColorsPresets = "colors/presets.json";
}  // namespace ContentPaths

// `items` (optional) enables the per-shape checks of the level items.
LevelsDatabase LoadLevelsDatabase(const std::filesystem::path& file, ContentReport& report,
                                  const LevelItemsDatabase* items = nullptr);
LevelsDatabase ParseLevelsDatabase(std::string_view json, const std::string& fileName, ContentReport& report,
                                   const LevelItemsDatabase* items = nullptr);
// The levels file text in the format above, one item per line (stable, diff-friendly).
std::string WriteLevelsDatabase(const LevelsDatabase& database, std::string_view header = {});

LevelItemsDatabase LoadLevelItemsDatabase(const std::filesystem::path& file, ContentReport& report);
LevelItemsDatabase ParseLevelItemsDatabase(std::string_view json, const std::string& fileName, ContentReport& report);

GameSettings LoadGameSettings(const std::filesystem::path& file, ContentReport& report);
AudioSettings LoadAudioSettings(const std::filesystem::path& file, ContentReport& report);
HoleSettings LoadHoleSettings(const std::filesystem::path& file, ContentReport& report);
CameraSettings LoadCameraSettings(const std::filesystem::path& file, ContentReport& report);
SeaSettings LoadSeaSettings(const std::filesystem::path& file, ContentReport& report);
SceneLayout LoadSceneLayout(const std::filesystem::path& file, ContentReport& report);
std::vector<ColorsPreset> LoadColorsPresets(const std::filesystem::path& file, ContentReport& report);

// Same, from text (tests, tools).
GameSettings ParseGameSettings(std::string_view json, const std::string& fileName, ContentReport& report);
AudioSettings ParseAudioSettings(std::string_view json, const std::string& fileName, ContentReport& report);
HoleSettings ParseHoleSettings(std::string_view json, const std::string& fileName, ContentReport& report);
CameraSettings ParseCameraSettings(std::string_view json, const std::string& fileName, ContentReport& report);
SeaSettings ParseSeaSettings(std::string_view json, const std::string& fileName, ContentReport& report);
SceneLayout ParseSceneLayout(std::string_view json, const std::string& fileName, ContentReport& report);
std::vector<ColorsPreset> ParseColorsPresets(std::string_view json, const std::string& fileName, ContentReport& report);

// Everything above, from one assets folder (e.g. Application::streamingAssetsPath()).
struct GameContent {
    LevelItemsDatabase items;
    LevelsDatabase levels;
    GameSettings game;
    AudioSettings audio;
    HoleSettings hole;
    CameraSettings camera;
    SeaSettings sea;
    SceneLayout scene;
    std::vector<ColorsPreset> colors;
};
GameContent LoadGameContent(const std::filesystem::path& assetsFolder, ContentReport& report);
