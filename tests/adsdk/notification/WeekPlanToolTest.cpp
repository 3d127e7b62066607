/*
 * Runs the built sinkhole-adconfig program as a child process and checks its week-plan command
 * from the outside. Tool() starts it through the shell and gathers exit status, standard output
 * and standard error into a ToolRun. The tests compare these with the sample file, the library's
 * own JSON writer and the expected messages.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "adsdk/notification/IosLocalWeekNotification.h"

using namespace VelomarkAds;

namespace {

struct ToolRun {
    // Stays -1 when the program could not be started or did not exit normally, which no real exit
    // code can equal.
    int status = -1;
    std::string out;  // standard output only: the plan
    std::string err;
};

// Binary mode keeps the bytes as stored, which the exact comparison with the tool's output needs.
// A file that cannot be opened gives an empty string.
std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

ToolRun Tool(const std::string& args) {
    const auto errFile = std::filesystem::temp_directory_path() / ("week-plan-err-" + std::to_string(::getpid()));
    const std::string cmd = std::string(SINKHOLE_BINARY_DIR) + "/bin/sinkhole-adconfig " + args + " 2>" +
                            errFile.string();
    ToolRun run;
    FILE* pipe = ::popen(cmd.c_str(), "r");
    if (!pipe) return run;
    char buf[4096];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, pipe)) run.out.append(buf, n);
    // pclose waits for the child to end, so the error file is complete before it is read below. It
    // returns a wait status, not the exit code: on Linux, exit code 1 comes back as 256.
    const int raw = ::pclose(pipe);
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.err = ReadAll(errFile);
    std::filesystem::remove(errFile);
    return run;
}

const std::string kSample = std::string(SINKHOLE_SOURCE_DIR) + "/assets/notifications/week_plan.json";

}  // namespace

TEST(WeekPlanTool, PrintsTheShippedSampleInItsWrittenForm) {
    const std::string file = ReadAll(kSample);
    const auto sample = IosLocalWeekNotification::FromJson(file);

    const ToolRun oneLine = Tool("week-plan " + kSample);
    ASSERT_EQ(oneLine.status, 0) << oneLine.err;
    EXPECT_EQ(oneLine.out, sample.ToJson() + "\n");
    EXPECT_NE(oneLine.err.find("ok, 6 messages on 5 days"), std::string::npos) << oneLine.err;
    EXPECT_EQ(oneLine.err.find("note:"), std::string::npos) << oneLine.err;

    // The sample is kept in the pretty-printed written form, so the tool gives it back unchanged.
    const ToolRun pretty = Tool("week-plan --indent 2 " + kSample);
    ASSERT_EQ(pretty.status, 0) << pretty.err;
    EXPECT_EQ(pretty.out, file);
}

TEST(WeekPlanTool, RefusesBadPlansAndCommandLines) {
    const auto path = std::filesystem::temp_directory_path() / ("week-plan-" + std::to_string(::getpid()) + ".json");
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // tool runs. One bad hour on Monday is enough to keep the whole plan, Friday included, from
    // being printed.
    std::ofstream(path) << R"({"monday":[{"hour":"nine"}],"friday":[{"identifier":1,"hour":25},{"identifier":1}]})";
    const ToolRun bad = Tool("week-plan " + path.string());
    EXPECT_EQ(bad.status, 1);
    EXPECT_TRUE(bad.out.empty()) << bad.out;
    EXPECT_NE(bad.err.find("problem: monday[0].hour: expected an integer, found a string"), std::string::npos)
        << bad.err;

    // Readable but odd for a scheduler: printed, with notes.
    std::ofstream(path) << R"({"friday":[{"identifier":1,"hour":25},{"identifier":1}]})";
    const ToolRun odd = Tool("week-plan " + path.string());
    EXPECT_EQ(odd.status, 0) << odd.err;
    // The entry gives no minute or second; both show as 0, without padding.
    EXPECT_NE(odd.err.find("note: friday[0]: due at 25:0:0"), std::string::npos) << odd.err;
    EXPECT_NE(odd.err.find("note: friday[1]: identifier 1 is also used by friday[0]"), std::string::npos) << odd.err;

    std::filesystem::remove(path);
    // The file is gone by now: unreadable input ends with 1 like a bad plan, while a wrong command
    // line ends with 2.
    EXPECT_EQ(Tool("week-plan " + path.string()).status, 1);
    EXPECT_EQ(Tool("week-plan").status, 2);
    EXPECT_EQ(Tool("week-plan --indent 99 " + kSample).status, 2);
}
