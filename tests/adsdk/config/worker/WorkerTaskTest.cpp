/*
 * Runs the worker that fetches the ad configuration against a loopback HTTP server, with game time
 * and the clock moved by the tests. The fixture points the worker's settings at that server and
 * fills the helper hooks with lambdas that count reloads and unchanged answers and collect logged
 * events. A test sets up the Backend, starts the worker, runs frames until the wanted number of
 * requests has arrived, and then reads the counters, the working copy on disk and the stored
 * update time. Tests that need a second fresh worker reset the engine in between and must set the
 * time limits again.
 */
#include "adsdk/config/WorkerTask.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "adsdk/api/PrefsUtil.h"
#include "adsdk/config/AdConfigSerializer.h"
#include "adsdk/config/AdHelperHooks.h"
#include "adsdk/utils/TimeUtil.h"
#include "engine/core/Clock.h"
#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/services/Application.h"
#include "engine/services/Prefs.h"
#include "engine/services/WebRequest.h"
#include "tests/support/LoopbackServer.h"

namespace {

using namespace VelomarkAds;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The sections are strings inside the JSON, each holding its own brace groups. The value
// ad_load_delay=5 is the one looked up later in the stored copy.
const char* kAnswer =
    R"({"ad_ctrl":"{ad_load_delay=5}","banner_ctrl":"{exe=1}{admob=100}","recommend_json":"{recommend_json=[]}"})";

struct Event {
    std::string category, action, label;
};

// What the loopback server answers to /country and /config, changed by the tests while it runs.
struct Backend {
    // Guards the fields below, which the server's handler and the test body both use. It is not
    // recursive, and requests() locks it, so a test must not call requests() or RunUntilRequests()
    // while holding it.
    std::mutex mutex;
    std::string countryBody = R"({"status":"success","countryCode":"DE"})";
    int configStatus = 200;
    std::string configBody = kAnswer;
    // Answer sends configStatus and configBody, Drop returns without responding, and Stall holds
    // the connection for 3000 ms and then sends nothing.
    enum class Mode { Answer, Drop, Stall } configMode = Mode::Answer;
    std::vector<std::string> configPaths;  // every /config request, in order
    int countryRequests = 0;

    void Handle(LoopbackServer::Connection& conn, const std::string& path) {
        std::unique_lock lock(mutex);
        if (path == "/country") {
            ++countryRequests;
            // The body is copied so that the lock can be released before responding; sending never
            // blocks a test that wants to change or read the backend.
            const std::string body = countryBody;
            lock.unlock();
            conn.Respond(200, "OK", body);
            return;
        }
        // Any path other than /country counts as a configuration request. It is recorded before
        // the mode is looked at, so dropped and stalled requests count too, which
        // RunUntilRequests() relies on.
        configPaths.push_back(path);
        const Mode mode = configMode;
        const int status = configStatus;
        const std::string body = configBody;
        lock.unlock();
        if (mode == Mode::Drop) return;  // closes the connection without an answer
        if (mode == Mode::Stall) {
            conn.Pause(3000);
            return;
        }
        conn.Respond(status, status == 200 ? "OK" : "Error", body);
    }
    std::size_t requests() {
        std::lock_guard lock(mutex);
        return configPaths.size();
    }
};

// Gives each test its own data directory, prefs, server, hooks and virtual clock. The hooks and
// the server's handler capture the fixture, so TearDown() has to undo them before the fixture goes
// away.
class WorkerTaskTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::ResetForTests();
        Debug::SetConsoleEnabled(false);
        // Engine::ResetForTests() is followed by these two settings wherever a test calls it again
        // in its body.
        Time::SetFixedDeltaTime(1000.0f);
        Time::SetMaximumDeltaTime(1000.0f);
        // The process id and the test name keep test processes that run side by side out of each
        // other's files.
        dataDir = fs::temp_directory_path() / ("worker-test-" + std::to_string(::getpid()) + "-" +
                                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dataDir);
        fs::create_directories(dataDir);
        Application::SetPersistentDataPath(dataDir.string());
        Application::SetSystemLanguage(SystemLanguage::English);
        // The space in the version name is deliberate: it has to reach the server as 1.0%20beta.
        Application::SetVersion("1.0 beta", 42);
        Prefs::Open(dataDir);
        TimeUtil::SetTimeZoneForTests("Etc/UTC");
        Clock::Get().UseVirtual(std::chrono::sys_days{std::chrono::year{2026} / 3 / 1} + 10h);

        server = std::make_unique<LoopbackServer>(
            [this](LoopbackServer::Connection& c, const std::string& p) { backend.Handle(c, p); });
        // Both 400 ms values lie far below the 3000 ms of a stalled answer, so the "too slow" case
        // ends as a failure without a long wait.
        WorkerTask::Settings() = {server->url(""), server->url("/country"), "", 400ms, 400ms};
        AdHelperHooks::Current() = {};
        AdHelperHooks& hooks = AdHelperHooks::Current();
        // Hands out a pointer into the optional, or null while no configuration is running. The
        // pointer holds only until a test assigns running again.
        hooks.runningConfig = [this]() -> const AdConfig* { return running ? &*running : nullptr; };
        hooks.updateAdCountCtrl = [this] { ++unchanged; };
        hooks.reloadConfig = [this] { ++reloads; };
        hooks.logEvent = [this](const std::string& c, const std::string& a, const std::string& l) {
            events.push_back({c, a, l});
        };
    }
    void TearDown() override {
        // The engine is reset first, while the server, hooks and prefs that the worker uses still
        // exist. The data directory is removed last, after Prefs is closed.
        Engine::ResetForTests();
        server.reset();
        AdHelperHooks::Current() = {};
        WorkerTask::Settings() = {};
        Prefs::Close();
        Clock::Get().UseSystem();
        TimeUtil::SetTimeZoneForTests("");
        Application::SetSystemLanguage(std::nullopt);
        fs::remove_all(dataDir);
    }

    // Game time and the virtual clock advance together; web answers are waited for, not slept on.
    void Run(double seconds, double dt = 1.0) {
        // One tick per dt: Run(5) makes five ticks of 1 s. The wait comes before the tick, so an
        // answer that has arrived can be handled in that same tick; after 2 s of waiting the tick
        // happens anyway.
        for (double t = 0; t < seconds; t += dt) {
            // Up to 2 s of real time for an answer: a sanitizer build on a loaded machine can take
            // longer than a frame's worth to see even a refused connection.
            if (WebRequest::pendingCount() > 0) WebRequest::WaitForFinished(2s);
            Engine::Tick(dt);
        }
    }
    // Ticks short frames until the request count reaches n and its answer has been handled.
    void RunUntilRequests(std::size_t n) {
        // Gives up after 2000 ticks of 1 s without failing, so callers check the count themselves.
        // Four requests at 300 s apart need about 900 s, well inside that limit.
        for (int i = 0; i < 2000 && backend.requests() < n; ++i) Run(1.0);
        // The 0.01 s frames use up little game time while an answer is pending, which keeps the
        // next turn of the loop, 300 s on, from slipping in.
        for (int i = 0; i < 200 && WebRequest::pendingCount() > 0; ++i) Run(0.01, 0.01);
        Run(0.05, 0.01);
    }
    WorkerTask* StartWorker() {
        WorkerTask* worker = WorkerTask::Get();
        // Two short frames let the worker begin without moving game time noticeably.
        Run(0.02, 0.01);
        return worker;
    }
    bool WorkingCopyExists() const { return fs::exists(WorkerTask::WorkingCopyPath()); }

    fs::path dataDir;
    Backend backend;
    // Declared after backend and so destroyed before it, since the handler uses backend for as
    // long as the server lives.
    std::unique_ptr<LoopbackServer> server;
    // Empty means that no configuration is running; the runningConfig hook then returns null.
    std::optional<AdConfig> running;
    std::vector<Event> events;
    int unchanged = 0;
    int reloads = 0;
};

TEST_F(WorkerTaskTest, StoresTheAnswerWithTheRunningVersionAndAsksWithEncodedValues) {
    running.emplace();
    // The answer carries no version, so a 7 in the stored file can only have come from the running
    // configuration.
    running->mVersion = 7;
    const std::int64_t before = TimeUtil::GetCurrentTimeInMills();
    WorkerTask* worker = StartWorker();
    RunUntilRequests(1);
    EXPECT_EQ(worker->mCountryCode, "DE");
    ASSERT_EQ(backend.requests(), 1u);
    EXPECT_EQ(backend.configPaths[0],
              "/config?method=get_config&app_id=com.velomark.sinkhole&version_code=" + worker->mVersionCode +
                  "&version_name=1.0%20beta&country_code=DE&lang_code=en&platform=android");

    const StoredFormResult stored = AdConfigSerializer::ReadFile(WorkerTask::WorkingCopyPath());
    ASSERT_TRUE(stored.ok());
    EXPECT_EQ(stored.config->mVersion, 7);
    EXPECT_EQ(stored.config->mAdCtrl->adLoadDelay, 5);
    EXPECT_GE(PrefsUtil::LastConfigUpdateTime(), before);
    EXPECT_LE(PrefsUtil::LastConfigUpdateTime(), TimeUtil::GetCurrentTimeInMills());
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(unchanged, 0);
    EXPECT_TRUE(events.empty());
    // No temporary file may be left next to the working copy after a successful write.
    EXPECT_FALSE(fs::exists(WorkerTask::WorkingCopyPath() + ".tmp"));
}

TEST_F(WorkerTaskTest, AnEqualAnswerIsStillWrittenAndCountsAsUnchanged) {
    // The running configuration is parsed from the very text the server sends, so the worker finds
    // no difference and calls updateAdCountCtrl instead of reloadConfig.
    running = WorkerTaskParse::ParseJson(kAnswer);
    // A time of 1 is far enough in the past not to hold back the request, and any later value
    // shows that the time was written again.
    PrefsUtil::SetLastConfigUpdateTime(1);
    StartWorker();
    RunUntilRequests(1);
    EXPECT_TRUE(WorkingCopyExists());
    EXPECT_GT(PrefsUtil::LastConfigUpdateTime(), 1);
    EXPECT_EQ(unchanged, 1);
    EXPECT_EQ(reloads, 0);
}

TEST_F(WorkerTaskTest, WithoutNetworkTheCountryComesFromTheLanguageAndTheRequestIsRetried) {
    server.reset();  // nothing listens on the port any more
    WorkerTask* worker = StartWorker();
    Run(5);
    EXPECT_EQ(worker->mCountryCode, "US");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].category, "ADSDK_配置");
    EXPECT_EQ(events[0].action, "更新失败_域名");
    EXPECT_FALSE(events[0].label.empty());
    // The first failure falls within the first 5 s. At 295 s there is still one report; the next
    // 15 s reach 310 s, past the 300 s pause, and bring the second.
    Run(290);
    EXPECT_EQ(events.size(), 1u);
    Run(15);
    EXPECT_EQ(events.size(), 2u);
    EXPECT_FALSE(WorkingCopyExists());
}

// Hostile or broken country answers: each falls back to the language, and the configuration
// request still goes out, carrying that code (a 1 MB code used to fail every request after it).
TEST_F(WorkerTaskTest, ACountryAnswerThatIsNoCountryFallsBackToTheLanguage) {
    const std::string longCode(1 << 20, 'A');
    // The code in this answer is a valid DE, but 64 KiB of padding make the answer too long, so
    // its size alone has to cause the fallback.
    const std::string padded = R"({"countryCode":"DE","pad":")" + std::string(64 * 1024, 'x') + "\"}";
    // The escapes sit in raw strings, so the JSON parser resolves them: one case gives two letters
    // outside ASCII, another a D followed by a zero character. Both have two characters, yet
    // neither is a pair of plain letters.
    const std::string cases[] = {
        "not json",
        "[1,2]",
        R"({"countryCode":5})",
        "{}",
        R"({"countryCode":""})",
        R"({"countryCode":"DEU"})",
        R"({"countryCode":"D"})",
        R"({"countryCode":"D1"})",
        R"({"countryCode":"&x"})",
        R"({"countryCode":"\u00dc\u00dc"})",
        R"({"countryCode":"D\u0000"})",
        R"({"countryCode":")" + longCode + "\"}",
        padded,
    };
    for (const std::string& body : cases) {
        SCOPED_TRACE(body.substr(0, 60));
        // The country is looked up once per process, so without a reset the later bodies would
        // never be asked for.
        Engine::ResetForTests();
        Time::SetFixedDeltaTime(1000.0f);
        Time::SetMaximumDeltaTime(1000.0f);
        // The case before ended in a stored configuration, and its fresh update time would hold
        // back the next request for an hour.
        PrefsUtil::SetLastConfigUpdateTime(0);
        {
            std::lock_guard lock(backend.mutex);
            backend.countryBody = body;
            backend.configPaths.clear();
        }
        WorkerTask* worker = StartWorker();
        RunUntilRequests(1);
        // Compared inside EXPECT_TRUE and cut to 40 characters, so a failure does not print a code
        // of a million letters.
        EXPECT_TRUE(worker->mCountryCode == "US") << worker->mCountryCode.substr(0, 40);
        std::lock_guard lock(backend.mutex);
        ASSERT_FALSE(backend.configPaths.empty());
        EXPECT_NE(backend.configPaths.back().find("&country_code=US&"), std::string::npos);
    }
}

// The letters keep their case: "us" comes back as "us", not "US". Everything else gives nullopt.
TEST(CountryIpAnswer, OnlyATwoLetterCodeIsTaken) {
    EXPECT_EQ(CountryIp::CodeFromAnswer(R"({"status":"success","countryCode":"DE"})"), "DE");
    EXPECT_EQ(CountryIp::CodeFromAnswer(R"({"countryCode":"us"})"), "us");
    EXPECT_EQ(CountryIp::CodeFromAnswer(R"({"countryCode":"D E"})"), std::nullopt);
    // Leading spaces are legal JSON and the code is valid, so only the length, one byte or more
    // over the limit, can reject this answer.
    EXPECT_EQ(CountryIp::CodeFromAnswer(std::string(CountryIp::kMaxAnswerBytes + 1, ' ') + R"({"countryCode":"DE"})"),
              std::nullopt);
}

// Every bad answer ends in its failure path: the right report, nothing stored, and the loop
// asks again 300 s later.
TEST_F(WorkerTaskTest, BadAnswersStoreNothingAndTheLoopGoesOn) {
    struct Case {
        const char* name;
        Backend::Mode mode;
        int status;
        std::string body;
        const char* action;  // nullptr: no report
    };
    // Failed transfers, error statuses and an oversized body, 1024 bytes over the default limit,
    // share one report; bodies that arrive but do not parse share another. A null or empty body
    // stores nothing either, but is not reported.
    const Case cases[] = {
        {"http error", Backend::Mode::Answer, 500, kAnswer, "更新失败_域名"},
        {"not found", Backend::Mode::Answer, 404, "", "更新失败_域名"},
        {"dropped", Backend::Mode::Drop, 200, "", "更新失败_域名"},
        {"too slow", Backend::Mode::Stall, 200, "", "更新失败_域名"},
        {"huge", Backend::Mode::Answer, 200, std::string(WebRequest::kDefaultMaxBodyBytes + 1024, ' '),
         "更新失败_域名"},
        {"malformed", Backend::Mode::Answer, 200, R"({"ad_ctrl": "{exe=1})", "更新失败_json解析"},
        {"section", Backend::Mode::Answer, 200, R"({"ad_ctrl":"x}{exe=1}"})", "更新失败_json解析"},
        {"recommend", Backend::Mode::Answer, 200, R"({"recommend_json":"{recommend_json={}}"})", "更新失败_json解析"},
        {"member type", Backend::Mode::Answer, 200, R"({"ad_ctrl":{"exe":1}})", "更新失败_json解析"},
        {"null", Backend::Mode::Answer, 200, "null", nullptr},
        {"empty", Backend::Mode::Answer, 200, "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The stored update time needs no reset here, because no case may write one; the check for
        // 0 below proves it each time round.
        Engine::ResetForTests();
        Time::SetFixedDeltaTime(1000.0f);
        Time::SetMaximumDeltaTime(1000.0f);
        events.clear();
        reloads = unchanged = 0;
        {
            std::lock_guard lock(backend.mutex);
            backend.configMode = c.mode;
            backend.configStatus = c.status;
            backend.configBody = c.body;
            backend.configPaths.clear();
        }
        StartWorker();
        RunUntilRequests(1);
        Run(2);
        if (c.action) {
            ASSERT_EQ(events.size(), 1u);
            EXPECT_EQ(events[0].category, "ADSDK_配置");
            EXPECT_EQ(events[0].action, c.action);
            EXPECT_FALSE(events[0].label.empty());
        } else {
            EXPECT_TRUE(events.empty());
        }
        EXPECT_FALSE(WorkingCopyExists());
        EXPECT_EQ(PrefsUtil::LastConfigUpdateTime(), 0);
        EXPECT_EQ(reloads + unchanged, 0);
        // The pause is 300 s, so exactly one more request is expected, whatever the first answer
        // was.
        Run(300);
        RunUntilRequests(2);
        EXPECT_EQ(backend.requests(), 2u);
    }
}

// The answer itself is fine and only the write fails, yet the report uses the same action as a
// parse failure. Neither the update time nor a reload may follow, since nothing new was stored.
TEST_F(WorkerTaskTest, AFailedWriteIsReportedAndKeepsNoTime) {
    fs::create_directories(WorkerTask::WorkingCopyPath());  // a folder where the file belongs
    StartWorker();
    RunUntilRequests(1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].action, "更新失败_json解析");
    EXPECT_EQ(PrefsUtil::LastConfigUpdateTime(), 0);
    EXPECT_EQ(reloads, 0);
}

// The country is looked up once per process, not on every turn of the loop, whether the service
// answered a country or the language had to stand in.
TEST_F(WorkerTaskTest, TheCountryIsAskedOncePerProcess) {
    for (const char* body : {R"({"status":"success","countryCode":"DE"})", "not a country"}) {
        SCOPED_TRACE(body);
        Engine::ResetForTests();
        Time::SetFixedDeltaTime(1000.0f);
        Time::SetMaximumDeltaTime(1000.0f);
        PrefsUtil::SetLastConfigUpdateTime(0);
        {
            std::lock_guard lock(backend.mutex);
            backend.countryBody = body;
            backend.countryRequests = 0;
            backend.configStatus = 500;  // every configuration request fails: a turn every 300 s
            backend.configPaths.clear();
        }
        StartWorker();
        // Four requests take three pauses of 300 s, enough turns to show a repeated country lookup
        // if there were one.
        RunUntilRequests(4);
        EXPECT_GE(backend.requests(), 4u);
        std::lock_guard lock(backend.mutex);
        EXPECT_EQ(backend.countryRequests, 1);
    }
}

TEST_F(WorkerTaskTest, AsksAgainAtTheFirstCheckAfterAnHour) {
    StartWorker();
    RunUntilRequests(1);
    ASSERT_EQ(backend.requests(), 1u);
    // The checks up to this point all fall less than 3600 s after the stored time. The further 450
    // s are longer than one 300 s pause, so a check past the hour is sure to fall within them.
    Run(3500);
    EXPECT_EQ(backend.requests(), 1u);
    Run(450);  // the checks fall every 300 s: the one after the hour asks
    RunUntilRequests(2);
    EXPECT_EQ(backend.requests(), 2u);
}

TEST_F(WorkerTaskTest, AClockMovedBackHoldsRequestsUntilItPassesTheStoredHour) {
    StartWorker();
    RunUntilRequests(1);
    // The stored time now lies two hours ahead, and the hour counted from it ends three hours,
    // 10800 s, from here. The runs below stop at 10400 s, with no new request, and at 11200 s,
    // which leaves 400 s for one of the 300 s checks.
    Clock::Get().Advance(-2h);
    Run(3 * 3600 - 400);
    EXPECT_EQ(backend.requests(), 1u);
    Run(800);
    RunUntilRequests(2);
    EXPECT_EQ(backend.requests(), 2u);
}

TEST_F(WorkerTaskTest, HttpsNeedsTheConfiguredCaFile) {
    const fs::path tls = dataDir / "tls";
    fs::create_directories(tls);
    // Shares the backend with the plain server, so requests over either are counted together. Only
    // the configuration address is changed; the country is still asked over plain HTTP.
    LoopbackServer secure([this](LoopbackServer::Connection& c, const std::string& p) { backend.Handle(c, p); },
                          tls.string());
    WorkerTask::Settings().configServer = secure.url("");

    WorkerTask::Settings().caFile = "";
    StartWorker();
    Run(5);  // the handshake fails, so the server never sees the request
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].action, "更新失败_域名");
    EXPECT_FALSE(WorkingCopyExists());

    // A new worker is started instead of waiting for the retry. The failed handshake was never
    // recorded as a request, so RunUntilRequests(1) below waits for the one that succeeds.
    Engine::ResetForTests();
    Time::SetFixedDeltaTime(1000.0f);
    Time::SetMaximumDeltaTime(1000.0f);
    events.clear();
    WorkerTask::Settings().caFile = secure.caFile();
    StartWorker();
    RunUntilRequests(1);
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(WorkingCopyExists());
    EXPECT_EQ(reloads, 1);
}

}  // namespace
