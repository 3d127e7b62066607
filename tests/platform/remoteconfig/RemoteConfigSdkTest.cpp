/*
 * Runs the remote config client against a loopback HTTP server whose status and body the tests
 * choose. A fetch goes out through WebRequest and its callback arrives at an Engine::Tick, so the
 * Fetch and Activate helpers pump frames by hand. Fetched values stay hidden until they are
 * activated. The clock is manual, which lets the tests decide when cache and throttle periods end,
 * and the server's request count shows whether a fetch really went out.
 */
#include "platform/remoteconfig/RemoteConfig.h"

#include <atomic>
#include <chrono>
#include <mutex>

#include <gtest/gtest.h>

#include "engine/core/Clock.h"
#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/services/WebRequest.h"
#include "tests/support/LoopbackServer.h"

namespace {

using namespace RemoteConfig;
using namespace std::chrono_literals;

class RemoteConfigSdkTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::ResetForTests();
        Debug::SetConsoleEnabled(false);
        Clock::Get().UseManual(std::chrono::sys_days{std::chrono::year{2026} / 1 / 1});
        // The handler reads status and body afresh for each request, so a test can change the
        // answer between fetches. It uses fixture members through this, and server is declared
        // after them so that it is destroyed first.
        server = std::make_unique<LoopbackServer>([this](LoopbackServer::Connection& c, const std::string&) {
            std::lock_guard lock(mutex);
            ++requests;
            c.Respond(status, "X", body);
        });
        sdk().ResetForTests();
        // Set after the reset and once the server exists, since the address comes from the server.
        sdk().SetSourceUrl(server->url("/remote_config"));
    }
    void TearDown() override {
        Engine::ResetForTests();
        server.reset();
        sdk().ResetForTests();
        sdk().SetSourceUrl("");
        Clock::Get().UseSystem();
    }
    static RemoteConfigSdk& sdk() { return RemoteConfigSdk::DefaultInstance(); }
    // Starts a fetch and pumps up to 500 frames until the callback has set the result. If none
    // comes, Canceled is returned, so a test that expects another status fails instead of hanging.
    TaskStatus Fetch() {
        std::optional<TaskStatus> result;
        sdk().FetchAsync(300s, [&](TaskStatus s) { result = s; });
        for (int i = 0; i < 500 && !result; ++i) {
            // Waits only when a request is pending; a fetch answered from the cache or refused by
            // throttling sends none and needs just the tick.
            if (WebRequest::pendingCount() > 0) WebRequest::WaitForFinished(2s);  // a loaded machine may be slow
            Engine::Tick(1.0 / 60);
        }
        return result.value_or(TaskStatus::Canceled);
    }
    // Activation is also continued at the frame pump, so one tick follows before the values are
    // read.
    void Activate() {
        sdk().ActivateAsync(nullptr);
        Engine::Tick(1.0 / 60);
    }

    std::mutex mutex;
    int status = 200;
    std::string body = R"({"greeting":"x","count":7,"flag":true})";
    int requests = 0;
    std::unique_ptr<LoopbackServer> server;
};

TEST_F(RemoteConfigSdkTest, FetchedValuesShowAfterActivationOverTheDefaults) {
    bool set = false;
    sdk().SetDefaultsAsync({{"greeting", std::string("hello")}, {"count", 1}}, [&] { set = true; });
    EXPECT_FALSE(set);  // continued at the frame pump, not inside the call
    // The defaults are not visible before the tick either, so the source is still StaticValue.
    EXPECT_EQ(sdk().GetValue("greeting").Source(), ValueSource::StaticValue);
    Engine::Tick(1.0 / 60);
    EXPECT_TRUE(set);
    EXPECT_EQ(sdk().GetValue("greeting").StringValue(), "hello");
    EXPECT_EQ(sdk().GetValue("greeting").Source(), ValueSource::DefaultValue);

    EXPECT_EQ(Fetch(), TaskStatus::RanToCompletion);
    EXPECT_EQ(sdk().Info().lastFetchStatus, LastFetchStatus::Success);
    EXPECT_EQ(sdk().GetValue("greeting").StringValue(), "hello");  // not active yet
    Activate();
    EXPECT_EQ(sdk().GetValue("greeting").StringValue(), "x");
    EXPECT_EQ(sdk().GetValue("greeting").Source(), ValueSource::RemoteValue);
    EXPECT_EQ(sdk().GetValue("count").LongValue(), 7);
    EXPECT_TRUE(sdk().GetValue("flag").BooleanValue());
    EXPECT_EQ(sdk().GetValue("missing").Source(), ValueSource::StaticValue);

    // Within the cache time no request goes out.
    EXPECT_EQ(Fetch(), TaskStatus::RanToCompletion);
    // The clock has not moved since the first fetch, so its result is 0 s old, well within the 300
    // s that Fetch allows.
    EXPECT_EQ(requests, 1);
}

TEST_F(RemoteConfigSdkTest, FailuresGiveTheirReasons) {
    struct Case {
        int status;
        const char* body;
        FetchFailureReason reason;
    };
    // Status 500 gives Error and 429 gives Throttled. A 200 still fails as Invalid when the body
    // is not JSON or when a value is a nested object.
    const Case cases[] = {
        {500, "{}", FetchFailureReason::Error},
        {429, "{}", FetchFailureReason::Throttled},
        {200, "not json", FetchFailureReason::Invalid},
        {200, R"({"a":{"nested":1}})", FetchFailureReason::Invalid},
    };
    for (const Case& c : cases) {
        // Without this reset the throttling from the 429 case would still be in force for the next
        // one, since the clock stands still, and its request would never go out.
        sdk().ResetForTests();
        {
            std::lock_guard lock(mutex);
            status = c.status;
            body = c.body;
        }
        EXPECT_EQ(Fetch(), TaskStatus::Faulted) << c.status << c.body;
        EXPECT_EQ(sdk().Info().lastFetchStatus, LastFetchStatus::Failure);
        EXPECT_EQ(sdk().Info().lastFetchFailureReason, c.reason);
    }
    // Throttled: the next fetch fails at once until the period ends, then goes out again.
    const int before = requests;
    EXPECT_EQ(sdk().Info().lastFetchFailureReason, FetchFailureReason::Invalid);
    sdk().ResetForTests();
    status = 429;
    Fetch();
    EXPECT_GT(sdk().Info().throttledEndTime, Clock::Get().Now());
    EXPECT_EQ(Fetch(), TaskStatus::Faulted);
    EXPECT_EQ(requests, before + 1);
    // Moves the manual clock past the throttle period without sleeping.
    Clock::Get().Advance(61s);
    status = 200;
    // An empty object is a valid config, so this fetch succeeds.
    body = "{}";
    EXPECT_EQ(Fetch(), TaskStatus::RanToCompletion);
    EXPECT_EQ(requests, before + 2);
}

}  // namespace
