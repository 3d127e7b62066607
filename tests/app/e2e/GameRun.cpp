/*
 * Runs the game binary through the shell and turns what it leaves behind into a GameRun. RunGame
 * empties a folder and hands it to RunGameIn, which passes it to RunGameAs both as the place to
 * read from and as the game's data folder. RunGameAs waits for the process to end and only then
 * reads the events and preferences. The lookup methods work on that record and don't go back to
 * the disk.
 */
#include "GameRun.h"

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace e2e {
namespace fs = std::filesystem;
namespace {

// The text must hold no single quote of its own, as that would end the quoting.
std::string Quote(const std::string& s) { return "'" + s + "'"; }

}  // namespace

int GameRun::Count(const Event& e) const { return static_cast<int>(std::count(events.begin(), events.end(), e)); }

// A negative `from` counts as 0, so the -1 of an earlier failed search can be passed on.
int GameRun::IndexOf(const Event& e, int from) const {
    for (int i = std::max(from, 0); i < static_cast<int>(events.size()); ++i) {
        if (events[static_cast<std::size_t>(i)] == e) return i;
    }
    return -1;
}

std::string GameRun::Pref(const char* key) const {
    if (!prefs.is_object() || !prefs.contains(key)) return "";
    // A string comes back without its quotes, so a stored "4" and a stored 4 both read as 4.
    return prefs[key].is_string() ? prefs[key].get<std::string>() : prefs[key].dump();
}

int GameRun::OutputCount(const std::string& text) const {
    int n = 0;
    // The search moves on by one character, so overlapping matches count: "aa" occurs twice in
    // "aaa".
    for (std::size_t at = output.find(text); at != std::string::npos; at = output.find(text, at + 1)) ++n;
    return n;
}

fs::path FreshDataDir(const std::string& name) {
    fs::path dir = fs::path(SINKHOLE_BINARY_DIR) / "e2e" / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

GameRun RunGameIn(const fs::path& dir, const std::string& args, const fs::path& workDir) {
    return RunGameAs(dir, dir.string(), args, workDir);
}

GameRun RunGameAs(const fs::path& dir, const std::string& dataDirArgument, const std::string& args,
                  const fs::path& workDir) {
    const std::string folder = workDir.empty() ? std::string(SINKHOLE_SOURCE_DIR) : workDir.string();
    // The data folder is quoted, so even an empty one reaches the game as an argument; `args` is
    // not, so the shell splits it into words.
    std::string cmd = std::string("cd ") + Quote(folder) + " && " +
                      Quote(std::string(SINKHOLE_BINARY_DIR) + "/bin/sinkhole") +
                      " --headless --autoplay --seed 5 --data-dir " + Quote(dataDirArgument) + " " + args + " 2>&1";
    GameRun run;
    FILE* pipe = popen(cmd.c_str(), "r");
    if (!pipe) return run;
    char buf[4096];
    while (std::fgets(buf, sizeof buf, pipe)) run.output += buf;
    int raw = pclose(pipe);
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::ifstream events(dir / "analytics" / "events.jsonl");
    for (std::string line; std::getline(events, line);) {
        // With exceptions off, a broken line yields a discarded value and is skipped. Indexes into
        // `events` therefore count readable events, not file lines.
        nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
        if (j.is_discarded() || !j.contains("event")) continue;
        Event e{j["event"].get<std::string>(), "", ""};
        if (j.contains("params") && j["params"].is_object() && !j["params"].empty()) {
            // The JSON object keeps its keys sorted, so the first parameter is the first by name,
            // not by position in the file.
            auto it = j["params"].begin();
            e.param = it.key();
            e.value = it.value().is_string() ? it.value().get<std::string>() : it.value().dump();
        }
        run.events.push_back(e);
    }
    std::ifstream prefs(dir / "prefs.json");
    std::stringstream text;
    text << prefs.rdbuf();
    // A missing file gives empty text, which parses to a discarded value; Pref then answers "" for
    // each key.
    run.prefs = nlohmann::json::parse(text.str(), nullptr, false);
    return run;
}

GameRun RunGame(const std::string& name, const std::string& args) { return RunGameIn(FreshDataDir(name), args); }

}  // namespace e2e
