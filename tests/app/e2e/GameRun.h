#pragma once

// Runs of the game binary for the end-to-end tests: headless, autoplay, seed 5, the repository
// root as working folder, and what the run left in its data folder.
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace e2e {

// One analytics event with its first parameter.
struct Event {
    std::string name, param, value;
    bool operator==(const Event&) const = default;
};

struct GameRun {
    int status = -1;            // exit status; -1 when the process did not exit normally
    std::string output;         // stdout and stderr
    std::vector<Event> events;  // DATA/analytics/events.jsonl, in order
    nlohmann::json prefs;       // DATA/prefs.json (discarded when missing or broken)

    int Count(const Event& e) const;
    // Index of the first `e` at or after `from`; -1 when there is none.
    int IndexOf(const Event& e, int from = 0) const;
    // The stored value as text; "" when the key is missing.
    std::string Pref(const char* key) const;
    // How often `text` occurs in the output.
    int OutputCount(const std::string& text) const;
};

// BINARY_DIR/e2e/NAME, emptied.
std::filesystem::path FreshDataDir(const std::string& name);

// Runs the game on `dataDir` (left as it is, so a test can put files there first) with the
// extra command-line `args` and reads the results. `workDir` empty: the repository root.
GameRun RunGameIn(const std::filesystem::path& dataDir, const std::string& args,
                  const std::filesystem::path& workDir = {});

// As RunGameIn, but the game is given `dataDirArgument` as it stands (empty, relative to the
// working folder, ...) while the results are read from `resultsDir`.
GameRun RunGameAs(const std::filesystem::path& resultsDir, const std::string& dataDirArgument, const std::string& args,
                  const std::filesystem::path& workDir = {});

// RunGameIn(FreshDataDir(name), args).
GameRun RunGame(const std::string& name, const std::string& args);

}  // namespace e2e
