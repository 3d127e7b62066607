// Hostile and broken input to the whole game: files found in the data folder, command-line
// values, data folders of unusual shape. One row per input; each run must end with the expected
// status and message, lose nothing it could keep, and never hang (a hang is the test's time-out).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>

#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "GameRun.h"

namespace {

namespace fs = std::filesystem;
using e2e::GameRun;

// One input and what must come of it. The test calls `prepare`, runs the game, compares status and
// output, and calls `check` last; a null `prepare` or `check` is skipped.
struct Row {
    const char* name;
    std::function<void(const fs::path& data)> prepare;         // puts files into the data folder first
    std::function<std::string(const fs::path& data)> dataDir;  // what --data-dir says; null: the folder
    std::string args;
    int status;
    std::vector<std::string> output;  // texts the run must print
    std::function<void(const GameRun&, const fs::path& data)> check;
};

// Test names in ctest show the row, not its bytes.
void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

// A path that can't be opened gives an empty string, so a missing file shows up as a failed
// comparison and not as an exception.
std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The file set aside for prefs.json, or an empty path.
fs::path SetAside(const fs::path& data) {
    // Folder entries come in no fixed order, so this returns whichever match turns up first. The
    // rows start from an emptied folder, which rules out a file left by an earlier run.
    for (const auto& entry : fs::directory_iterator(data)) {
        if (entry.path().filename().string().starts_with("prefs.json.damaged-")) return entry.path();
    }
    return {};
}

// The leading space lets this be appended straight to other arguments. The path is relative to the
// repository root, which is the working folder of these runs.
const char* kNoFill = " --ads-profile assets/ads/nofill_profile.json";
const e2e::Event kPromotionShown{"ADSDK_广告位_显示", "RECOMMEND_FULL_主_游戏结束", "com.velomark.colordrop"};

// The list is built while the tests are being registered, before one of them runs. It must
// therefore not touch the data folders itself; that is left to the functions it stores.
std::vector<Row> Rows() {
    // Well-formed JSON with 5 MiB of padding, so its size is the only ground for refusing it under
    // the 4 MiB limit.
    const std::string hugePrefs = R"({"pad": ")" + std::string(5u << 20, 'x') + "\"}";
    return {
        // Stored files.
        {"prefs_fifo",
         [](const fs::path& d) { ASSERT_EQ(::mkfifo((d / "prefs.json").c_str(), 0600), 0); },
         nullptr,
         "--levels 1 --start-level 3",
         0,
         {"not a regular file (a FIFO)"},
         [](const GameRun& r, const fs::path& d) {
             // The run starts at level 3 and wins it, so 4 must be stored. Reading it back also
             // shows that a regular prefs.json has taken the place of the FIFO; opening a FIFO
             // without a writer would block.
             EXPECT_EQ(r.Pref("settings_current level"), "4");
             // What was set aside is still a FIFO, so the entry itself was moved and not its
             // content copied.
             EXPECT_TRUE(fs::is_fifo(SetAside(d)));
         }},
        {"prefs_endless_device",
         [](const fs::path& d) { fs::create_symlink("/dev/zero", d / "prefs.json"); },
         nullptr,
         "--levels 1 --start-level 3",
         0,
         {"not a regular file (a device)"},
         [](const GameRun& r, const fs::path&) { EXPECT_EQ(r.Pref("settings_current level"), "4"); }},
        {"prefs_too_big",
         [hugePrefs](const fs::path& d) { std::ofstream(d / "prefs.json") << hugePrefs; },
         nullptr,
         "--levels 1 --start-level 3",
         0,
         {"more than the limit of 4 MiB"},
         [hugePrefs](const GameRun& r, const fs::path& d) {
             // The new file must hold this run's progress even though the old one was refused.
             EXPECT_EQ(r.Pref("settings_current level"), "4");
             EXPECT_EQ(Slurp(SetAside(d)), hugePrefs);  // kept whole
         }},
        {"level_stored_as_a_number",
         [](const fs::path& d) { std::ofstream(d / "prefs.json") << R"({"settings_current level": 7})"; },
         nullptr,
         "--levels 1",
         0,
         {"level 7: completed"},
         [](const GameRun& r, const fs::path&) { EXPECT_EQ(r.Pref("settings_current level"), "8"); }},
        {"working_configuration_fifo",
         [](const fs::path& d) {
             // mkfifo doesn't create parent folders, so they are made first. Nothing ever writes
             // to this FIFO, and a run that waited on it would not reach the end of level 1.
             fs::create_directories(d / "VelomarkAds/Data");
             ASSERT_EQ(::mkfifo((d / "VelomarkAds/Data/android_config.json").c_str(), 0600), 0);
         },
         nullptr,
         "--levels 1",
         0,
         {"level 1: completed"},
         nullptr},
        {"analytics_file_cut_inside_a_line",
         [](const fs::path& d) {
             // Leaves one whole line and a second that breaks off inside a key with no newline
             // after it, as when writing stops halfway.
             fs::create_directories(d / "analytics");
             std::ofstream(d / "analytics/events.jsonl") << R"({"ts":1,"event":"old"})"
                                                            "\n"
                                                            R"({"ts":2,"eve)";
         },
         nullptr,
         "--levels 1",
         0,
         {},
         [](const GameRun&, const fs::path& d) {
             // The old text must still be there in front of the new events, so the file is read
             // whole and not through GameRun, which drops lines it can't parse.
             const std::string text = Slurp(d / "analytics/events.jsonl");
             // The broken line stays broken on its own; the run's first event starts a line.
             EXPECT_EQ(text.rfind(R"({"ts":1,"event":"old"})"
                                  "\n"
                                  R"({"ts":2,"eve)"
                                  "\n{",
                                  0),
                       0u)
                 << text.substr(0, 200);
         }},
        // Command-line values.
        {"data_dir_empty",
         nullptr,
         [](const fs::path&) { return std::string(); },
         "--levels 1",
         2,
         {"--data-dir: must name a folder"},
         nullptr},
        {"data_dir_through_a_file",
         [](const fs::path& d) { std::ofstream(d / "blocker") << "x"; },
         [](const fs::path& d) { return (d / "blocker" / "data").string(); },
         "--levels 1",
         2,
         {"cannot create it", "nothing could be saved there"},
         nullptr},
        {"levels_zero",
         nullptr,
         nullptr,
         "--levels 0",
         2,
         {"--levels: must be at least 1, got '0'"},
         [](const GameRun& r, const fs::path&) { EXPECT_EQ(r.OutputCount("179769"), 0) << r.output; }},
        {"start_level_largest",
         nullptr,
         nullptr,
         "--levels 1 --start-level 2147483647",
         0,
         {"level 2147483647: completed"},
         [](const GameRun& r, const fs::path&) { EXPECT_EQ(r.Pref("settings_current level"), "5"); }},
        {"start_level_beyond_the_stored_form",
         nullptr,
         nullptr,
         "--start-level 2147483648",
         2,
         {"--start-level: expected a whole number from 1 to 2147483647, got '2147483648'"},
         nullptr},
        // Data folders of unusual shape: cached promotion pictures are read back (the panel
        // stands in for the missing interstitials three times in nine levels).
        {"data_dir_relative",
         nullptr,
         [](const fs::path& d) { return fs::relative(d, SINKHOLE_SOURCE_DIR).string(); },
         std::string("--levels 9 --start-level 1 --frames 60000") + kNoFill,
         0,
         {},
         [](const GameRun& r, const fs::path&) { EXPECT_EQ(r.Count(kPromotionShown), 3) << r.output; }},
        {"data_dir_with_percent%41",
         nullptr,
         nullptr,
         std::string("--levels 9 --start-level 1 --frames 60000") + kNoFill,
         0,
         {},
         [](const GameRun& r, const fs::path&) { EXPECT_EQ(r.Count(kPromotionShown), 3) << r.output; }},
    };
}

// The fixture is empty and only carries the Row, which makes each row a test of its own that can
// be run and can fail alone.
class HostileInput : public ::testing::TestWithParam<Row> {};

TEST_P(HostileInput, EndsAsExpectedAndKeepsWhatItCan) {
    const Row& row = GetParam();
    // The folder takes the row's name unchanged. That is how the "%41" row gets a data folder with
    // a real percent sign in its path.
    const fs::path data = e2e::FreshDataDir(std::string("hostile_") + row.name);
    // An ASSERT that fails inside `prepare` leaves only that function; the test is marked as
    // failed, but the game still runs.
    if (row.prepare) row.prepare(data);
    // The text given to the game may differ from the folder that is read, for example when it is
    // empty or relative, so the two are passed separately. Without a `dataDir` function both name
    // the same folder.
    const GameRun r = e2e::RunGameAs(data, row.dataDir ? row.dataDir(data) : data.string(), row.args);
    EXPECT_EQ(r.status, row.status) << r.output;
    // Standard output and error are merged in `output`, so a message may come from either; it must
    // appear at least once.
    for (const std::string& text : row.output) EXPECT_GE(r.OutputCount(text), 1) << text << "\n" << r.output;
    if (row.check) row.check(r, data);
}

INSTANTIATE_TEST_SUITE_P(Rows, HostileInput, ::testing::ValuesIn(Rows()), [](const ::testing::TestParamInfo<Row>& p) {
    std::string name = p.param.name;
    // GoogleTest accepts only letters, digits and underscores in these names, so "percent%41"
    // becomes "percent_41". Names must also stay distinct after this change.
    for (char& c : name) {
        // The cast is needed because isalnum is undefined for negative values, which a plain char
        // may hold.
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return name;
});

// The tools on hostile command lines: each ends at once with its failure status and a message
// (before, /dev/zero was read until memory ran out and an unwritable port file went unnoticed).
struct ToolRow {
    // Used unchanged as the test name, so it may hold only letters, digits and underscores.
    const char* name;
    std::string command;  // below the build's bin folder, run from the repository root
    int status;
    const char* output;
};

class HostileToolInput : public ::testing::TestWithParam<ToolRow> {};

void PrintTo(const ToolRow& row, std::ostream* os) { *os << row.name; }

TEST_P(HostileToolInput, RefusesAtOnceWithAMessage) {
    const ToolRow& row = GetParam();
    const fs::path data = e2e::FreshDataDir(std::string("hostile_tool_") + row.name);
    // The FIFO is made for each row, though only one command names it. It has no writer, so a tool
    // that opened it in the plain way would wait.
    ASSERT_EQ(::mkfifo((data / "fifo").c_str(), 0600), 0);
    std::string command = row.command;
    // Puts the row's folder in place of each DATA. The search starts again from the front every
    // time, so the folder's own path must not contain that word.
    for (std::size_t at = command.find("DATA"); at != std::string::npos; at = command.find("DATA")) {
        command.replace(at, 4, data.string());
    }
    // The quote opened before the bin path is closed inside `command`, right after the program's
    // name, which leaves its arguments to be split by the shell. A tool that hangs is stopped
    // after 60 seconds with status 124, which matches no row.
    const std::string shell = std::string("cd '") + SINKHOLE_SOURCE_DIR + "' && timeout 60 '" + SINKHOLE_BINARY_DIR +
                              "/bin/" + command + " 2>&1";
    std::string output;
    FILE* pipe = popen(shell.c_str(), "r");
    // The test must stop here on failure, since the read loop below can't work on a null stream.
    ASSERT_NE(pipe, nullptr);
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
    // pclose waits for the command and returns a raw wait status, which has to be decoded. An
    // abnormal end counts as -1, while the rows expect 1.
    const int raw = pclose(pipe);
    EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, row.status) << output;
    EXPECT_NE(output.find(row.output), std::string::npos) << output;
}

// The last row points its port file into a folder that is never created, so opening it has to
// fail. The device rows read /dev/zero, which has no end, so a tool must refuse it by its type and
// not by reaching the end of the data.
INSTANTIATE_TEST_SUITE_P(
    Rows, HostileToolInput,
    ::testing::Values(
        ToolRow{"adconfig_check_device", "sinkhole-adconfig' check /dev/zero", 1, "not a regular file (a device)"},
        ToolRow{"adconfig_check_fifo", "sinkhole-adconfig' check DATA/fifo", 1, "not a regular file (a FIFO)"},
        ToolRow{"adconfig_from_server_device", "sinkhole-adconfig' from-server /dev/zero", 1, "not a regular file"},
        ToolRow{"adconfig_week_plan_device", "sinkhole-adconfig' week-plan /dev/zero", 1, "not a regular file"},
        ToolRow{"levels_check_device", "sinkhole-levels' check /dev/zero", 1, "not a regular file"},
        ToolRow{"devserver_port_file_unwritable", "sinkhole-devserver' --root assets --port-file DATA/missing/port", 1,
                "cannot write the port to"}),
    [](const ::testing::TestParamInfo<ToolRow>& p) { return std::string(p.param.name); });

}  // namespace
