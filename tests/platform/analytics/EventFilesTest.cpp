/*
 * Sends events, user properties and caught exceptions through the static AnalyticsSdk and
 * CrashReporting front ends, then checks what a file or memory backend recorded. The fixture gives
 * each test an empty folder, a stopped clock and collection switched on, because backend, switch
 * and clock are process-wide state that would leak into the next test. The file tests install a
 * backend on the folder, log, and read the file back as one JSON object per line. Where the same
 * process does the writing, SetBackend(nullptr) comes before the reading.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "engine/core/Clock.h"
#include "platform/analytics/AnalyticsSdk.h"
#include "platform/analytics/FileAnalyticsBackend.h"
#include "platform/analytics/MemoryAnalyticsBackend.h"
#include "platform/crash/CrashReporting.h"
#include "platform/crash/FileCrashBackend.h"

namespace {

// A missing file yields an empty vector, so callers check the size before they index. An empty
// line would throw as well, since it is not a JSON document.
std::vector<nlohmann::json> ReadLines(const std::filesystem::path& path) {
    std::vector<nlohmann::json> lines;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) lines.push_back(nlohmann::json::parse(line));  // throws on a torn line
    return lines;
}

class EventFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name together keep the folder apart from that of another test or of
        // a test binary running in parallel.
        dir = std::filesystem::temp_directory_path() /
              ("sinkhole-events-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        // The clock stands still here, so the timestamps in the file can be compared exactly.
        Clock::Get().UseManual(Clock::TimePoint{std::chrono::milliseconds{1718000000123}});
        AnalyticsSdk::SetAnalyticsCollectionEnabled(true);
    }
    void TearDown() override {
        // Detaching comes before remove_all so the file is closed when its folder goes, also after
        // an ASSERT has ended a test early.
        AnalyticsSdk::SetBackend(nullptr);
        CrashReporting::SetBackend(nullptr);
        Clock::Get().UseSystem();
        std::filesystem::remove_all(dir);
    }
    std::filesystem::path dir;
};

// Covers non-ASCII names and keys, a string, an integer and a floating-point parameter, and a user
// property, which lands in the same file as the events.
TEST_F(EventFilesTest, EachEventIsOneJsonLine) {
    AnalyticsSdk::SetBackend(std::make_unique<FileAnalyticsBackend>(dir));
    AnalyticsSdk::LogEvent("ADSDK_广告位", "第一次成功", std::string("sandbox/interstitial/1"));
    AnalyticsSdk::LogEvent("level", std::vector<AnalyticsParameter>{{"n", std::int64_t{3}}, {"ratio", 0.5}});
    AnalyticsSdk::SetUserProperty("tier", "gold");
    AnalyticsSdk::SetBackend(nullptr);  // closes the file

    const auto lines = ReadLines(FileAnalyticsBackend::EventsFile(dir));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0]["event"], "ADSDK_广告位");
    EXPECT_EQ(lines[0]["params"]["第一次成功"], "sandbox/interstitial/1");
    // Both fields show the same manual instant: 1718000000123 ms is 1718000000 s, or 06:13:20 UTC
    // on that day, plus 123 ms.
    EXPECT_EQ(lines[0]["ts"], 1718000000123);
    EXPECT_EQ(lines[0]["time"], "2024-06-10T06:13:20.123Z");
    EXPECT_EQ(lines[1]["params"]["n"], 3);
    EXPECT_EQ(lines[1]["params"]["ratio"], 0.5);
    EXPECT_EQ(lines[2]["user_property"], "tier");
}

TEST_F(EventFilesTest, AFileCutInsideALineDoesNotSwallowTheNextRunsFirstEvent) {
    const auto file = FileAnalyticsBackend::EventsFile(dir);
    std::filesystem::create_directories(file.parent_path());
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before the backend opens it. The second record stops inside a key and has no newline.
    std::ofstream(file, std::ios::binary) << "{\"ts\":1,\"event\":\"whole\"}\n{\"ts\":2,\"eve";
    AnalyticsSdk::SetBackend(std::make_unique<FileAnalyticsBackend>(dir));
    AnalyticsSdk::LogEvent("first_of_the_run", "k", std::string("v"));
    AnalyticsSdk::LogEvent("second_of_the_run", "k", std::string("v"));
    AnalyticsSdk::SetBackend(nullptr);

    std::ifstream in(file);
    std::vector<std::string> events;
    for (std::string line; std::getline(in, line);) {
        // With exceptions turned off, parse returns a discarded value for the torn record, so the
        // loop can skip it and go on.
        const auto j = nlohmann::json::parse(line, nullptr, false);
        if (!j.is_discarded()) events.push_back(j["event"]);
    }
    // Had the new run been appended straight to the torn tail, {"ts":2,"eve and the first event
    // would form one unparsable line, and first_of_the_run would be missing here.
    EXPECT_EQ(events, (std::vector<std::string>{"whole", "first_of_the_run", "second_of_the_run"}));
}

TEST_F(EventFilesTest, CollectionSwitchDropsEvents) {
    auto backend = std::make_unique<MemoryAnalyticsBackend>();
    // Fetched before the move, because the SDK owns the backend afterwards; the test reads the
    // recordings through this handle.
    auto log = backend->log();
    AnalyticsSdk::SetBackend(std::move(backend));
    AnalyticsSdk::SetAnalyticsCollectionEnabled(false);
    AnalyticsSdk::LogEvent("dropped");
    AnalyticsSdk::SetUserProperty("p", "v");
    AnalyticsSdk::SetAnalyticsCollectionEnabled(true);
    AnalyticsSdk::LogEvent("kept");
    ASSERT_EQ(log->events.size(), 1u);
    EXPECT_EQ(log->events[0].name, "kept");
    EXPECT_TRUE(log->userProperties.empty());
}

// Four threads write 200 events each, so 800 lines must come back. Interleaved writes would make
// ReadLines throw, and lost ones would lower the count.
TEST_F(EventFilesTest, ConcurrentWritersNeverTearALine) {
    AnalyticsSdk::SetBackend(std::make_unique<FileAnalyticsBackend>(dir, 0));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i)
                AnalyticsSdk::LogEvent("e" + std::to_string(t), "i", static_cast<std::int64_t>(i));
        });
    }
    // Joining first ensures that no thread is still logging when the backend is detached.
    for (auto& th : threads) th.join();
    AnalyticsSdk::SetBackend(nullptr);
    EXPECT_EQ(ReadLines(FileAnalyticsBackend::EventsFile(dir)).size(), 800u);
}

TEST_F(EventFilesTest, LinesSurviveACrashOfTheProcess) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Never synced and never closed: only what reached the kernel can survive.
        AnalyticsSdk::SetBackend(std::make_unique<FileAnalyticsBackend>(dir, 1000000));
        for (int i = 0; i < 50; ++i) AnalyticsSdk::LogEvent("before_crash", "i", static_cast<std::int64_t>(i));
        // abort runs no destructors, so nothing gets a late chance to write. It also keeps the
        // child from returning into the GoogleTest runner and running the remaining tests a second
        // time.
        std::abort();
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // The child must have died from the signal raised by abort; a normal exit would not prove the
    // point.
    ASSERT_TRUE(WIFSIGNALED(status));
    const auto lines = ReadLines(FileAnalyticsBackend::EventsFile(dir));
    ASSERT_EQ(lines.size(), 50u);
    EXPECT_EQ(lines.back()["params"]["i"], 49);
}

TEST_F(EventFilesTest, MalformedTextIsWrittenAsValidUtf8) {
    AnalyticsSdk::SetBackend(std::make_unique<FileAnalyticsBackend>(dir));
    // 0xff never occurs in UTF-8, while 0xc3 and 0xe4 are lead bytes with no continuation byte
    // after them, so event name, key and value are all malformed.
    AnalyticsSdk::LogEvent("bad\xff", "p\xc3", std::string("v\xe4"));
    AnalyticsSdk::SetBackend(nullptr);
    const auto lines = ReadLines(FileAnalyticsBackend::EventsFile(dir));
    ASSERT_EQ(lines.size(), 1u);
    // EF BF BD is U+FFFD, the replacement character. The parser rejects ill-formed UTF-8, so the
    // successful ReadLines already shows that key and value were repaired too.
    EXPECT_EQ(lines[0]["event"], "bad\xEF\xBF\xBD");
}

TEST_F(EventFilesTest, HandledExceptionsAreRecorded) {
    CrashReporting::SetBackend(std::make_unique<FileCrashBackend>(dir));
    try {
        throw std::out_of_range("index 7");
    } catch (const std::exception& e) {
        CrashReporting::RecordException(e, "AdMobAd.OnPaid");
    }
    CrashReporting::SetBackend(nullptr);
    const auto lines = ReadLines(FileCrashBackend::ReportsFile(dir));
    ASSERT_EQ(lines.size(), 1u);
    // The exception was caught as std::exception, so this name has to come from its dynamic type.
    EXPECT_EQ(lines[0]["type"], "std::out_of_range");
    EXPECT_EQ(lines[0]["message"], "index 7");
    EXPECT_EQ(lines[0]["where"], "AdMobAd.OnPaid");

    auto memory = std::make_unique<MemoryCrashBackend>();
    auto reports = memory->reports();
    CrashReporting::SetBackend(std::move(memory));
    // This call passes type, message and place directly, with no exception object.
    CrashReporting::RecordException({"T", "m", "w"});
    ASSERT_EQ(reports->size(), 1u);
    EXPECT_EQ((*reports)[0].where, "w");
}

}  // namespace
