#include <chrono>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "adsdk/cloud/DemoBean.h"
#include "adsdk/cloud/FireCloudMsg.h"
#include "adsdk/cloud/FireRemoteConfig.h"
#include "engine/core/Clock.h"
#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/services/WebRequest.h"
#include "platform/analytics/AnalyticsSdk.h"
#include "platform/analytics/MemoryAnalyticsBackend.h"
#include "tests/support/LoopbackServer.h"

namespace {

using namespace VelomarkAds;

TEST(FireRemoteConfigDefaults, TextsBecomeTypedValuesInOrder) {
    const auto d = FireRemoteConfig::ReadDefaults(
        "<RemoteConfig><A>5</A><B>2.5</B><C>True</C><D>hello</D><E>10000000000</E><A>6</A></RemoteConfig>");
    EXPECT_EQ(std::get<std::int32_t>(d.at("A")), 6);  // a later child replaces
    EXPECT_FLOAT_EQ(std::get<float>(d.at("B")), 2.5f);
    EXPECT_TRUE(std::get<bool>(d.at("C")));
    EXPECT_EQ(std::get<std::string>(d.at("D")), "hello");
    EXPECT_TRUE(std::holds_alternative<float>(d.at("E")));  // beyond 32 bits: the float test wins
    EXPECT_TRUE(FireRemoteConfig::ReadDefaults("<Other><A>1</A></Other>").empty());
    EXPECT_TRUE(FireRemoteConfig::ReadDefaults("not xml").empty());
}

TEST(FireRemoteConfigReads, LocalDefaultsUntilTheSdkKnowsTheKey) {
    Engine::ResetForTests();
    Debug::SetConsoleEnabled(false);
    RemoteConfig::RemoteConfigSdk::DefaultInstance().ResetForTests();
    FireRemoteConfig* config = FireRemoteConfig::Get();  // reads assets/resources/remote_config.xml
    ASSERT_TRUE(config->mDefaultDictionary.count(RemoteConfigConst::DemoKey));
    const DemoBean local = config->GetRemoteConfigValue<DemoBean>(RemoteConfigConst::DemoKey);
    EXPECT_EQ(local.mUserName, "local");
    EXPECT_EQ(local.ToString(), "username:local userage:18 userbirth:2008");
    config->mDefaultDictionary["n"] = std::int32_t{3};
    EXPECT_EQ(config->GetRemoteConfigValue<std::int64_t>("n"), 3);
    EXPECT_EQ(config->GetRemoteConfigValue<std::string>("welcome_text"), "hello");

    // Once the defaults reach the SDK they are its values (source: default), read as texts.
    config->InitializeRemoteConfig();
    Engine::Tick(1.0 / 60);
    EXPECT_TRUE(config->mInitSuccess());
    EXPECT_EQ(config->GetRemoteConfigValue<DemoBean>(RemoteConfigConst::DemoKey).mUserBirth, 2008);
    Engine::ResetForTests();
}

// Typed reads of numbers and booleans as text: the same text before the defaults reach the SDK
// (the reads see the local default) and after (the SDK's default value).
TEST(FireRemoteConfigReads, ATextReadOfANumberOrBooleanIsTheSameBeforeAndAfterTheDefaultsReachTheSdk) {
    Engine::ResetForTests();
    Debug::SetConsoleEnabled(false);
    RemoteConfig::RemoteConfigSdk::DefaultInstance().ResetForTests();
    FireRemoteConfig* config = FireRemoteConfig::Get();
    config->mDefaultDictionary = FireRemoteConfig::ReadDefaults(
        "<RemoteConfig><I>5</I><F>2.5</F><B>True</B><L>10000000000</L><D>1e300</D><S>hello</S></RemoteConfig>");
    const char* keys[] = {"I", "F", "B", "L", "D", "S"};
    struct Reads {
        std::string text;
        bool flag;
        std::int64_t whole;
        double number;
    };
    auto read = [&](const char* key) {
        return Reads{config->GetRemoteConfigValue<std::string>(key), config->GetRemoteConfigValue<bool>(key),
                     config->GetRemoteConfigValue<std::int64_t>(key), config->GetRemoteConfigValue<double>(key)};
    };
    std::vector<Reads> before;
    for (const char* key : keys) before.push_back(read(key));
    EXPECT_EQ(before[1].text, "2.5");
    EXPECT_EQ(before[2].text, "true");
    EXPECT_EQ(before[0].whole, 5);
    EXPECT_EQ(before[3].whole, 10000000000);

    config->InitializeRemoteConfig();
    Engine::Tick(1.0 / 60);
    ASSERT_TRUE(config->mInitSuccess());
    for (std::size_t i = 0; i < std::size(keys); ++i) {
        SCOPED_TRACE(keys[i]);
        EXPECT_EQ(RemoteConfig::RemoteConfigSdk::DefaultInstance().GetValue(keys[i]).Source(),
                  RemoteConfig::ValueSource::DefaultValue);
        const Reads after = read(keys[i]);
        EXPECT_EQ(after.text, before[i].text);
        EXPECT_EQ(after.flag, before[i].flag);
        EXPECT_EQ(after.whole, before[i].whole);
        EXPECT_EQ(after.number, before[i].number);
    }
    Engine::ResetForTests();
    RemoteConfig::RemoteConfigSdk::DefaultInstance().ResetForTests();
}

// The fetch loop against a real loopback document: first fetch 0.5 s after the defaults are set,
// 30 s after a failure, 300 s after a success, cached answers younger than 300 s, the outcome lines,
// and the remote value once activated. The wall clock is manual: only the test moves it.
class FireRemoteConfigLoop : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::ResetForTests();
        Debug::SetConsoleEnabled(false);
        Clock::Get().UseManual(std::chrono::sys_days{std::chrono::year{2026} / 3 / 1});
        server = std::make_unique<LoopbackServer>([this](LoopbackServer::Connection& c, const std::string&) {
            std::lock_guard lock(mutex);
            ++requests;
            c.Respond(status, "X", body);
        });
        sdk().ResetForTests();
        sdk().SetSourceUrl(server->url("/remote_config"));
    }
    void TearDown() override {
        Engine::ResetForTests();
        server.reset();
        sdk().ResetForTests();
        sdk().SetSourceUrl("");
        Clock::Get().UseSystem();
    }
    static RemoteConfig::RemoteConfigSdk& sdk() { return RemoteConfig::RemoteConfigSdk::DefaultInstance(); }
    void Answer(int s, std::string b = "{}") {
        std::lock_guard lock(mutex);
        status = s;
        body = std::move(b);
    }
    int Requests() {
        std::lock_guard lock(mutex);
        return requests;
    }
    // Game time in frames of 0.1 s; an answer in flight is waited for (a loaded machine may be slow).
    void Run(double seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 10 + 0.5); ++i) {
            if (WebRequest::pendingCount() > 0) WebRequest::WaitForFinished(std::chrono::seconds(2));
            Engine::Tick(0.1);
        }
    }

    std::mutex mutex;
    int status = 200;
    std::string body = "{}";
    int requests = 0;
    std::unique_ptr<LoopbackServer> server;
};

TEST_F(FireRemoteConfigLoop, FetchesOnScheduleRetriesFailuresAndActivatesRemoteValues) {
    FireRemoteConfig* config = FireRemoteConfig::Get();
    Debug::Capture log;
    Answer(500);
    config->InitializeRemoteConfig();
    Engine::Tick(0.1);  // the defaults reach the SDK; the first cycle is 0.5 s away
    ASSERT_TRUE(config->mInitSuccess());
    EXPECT_TRUE(log.Contains("RemoteConfig configured and ready!"));
    Run(0.4);
    EXPECT_EQ(Requests(), 0);
    Run(0.2);
    EXPECT_EQ(Requests(), 1);
    Run(0.1);
    EXPECT_TRUE(log.Contains("Fetch encountered an error."));
    EXPECT_TRUE(log.Contains("Fetch failed for unknown reason"));

    // A failure: the next cycle 30 s later. It succeeds; the remote value counts once activated.
    Answer(200, R"({"welcome_text":"from the service"})");
    EXPECT_EQ(config->GetRemoteConfigValue<std::string>("welcome_text"), "hello");
    log.Clear();
    Run(29.6);
    EXPECT_EQ(Requests(), 1);
    Run(0.5);
    EXPECT_EQ(Requests(), 2);
    Run(0.2);
    EXPECT_TRUE(log.Contains("Fetch completed successfully! demoBean:"));
    EXPECT_TRUE(log.Contains("Remote data loaded and ready (last fetch time "));
    EXPECT_EQ(config->GetRemoteConfigValue<std::string>("welcome_text"), "from the service");

    // A success: the next cycle 300 s later; the wall clock has not moved, so the cached answer
    // (younger than 300 s) serves it without a request.
    log.Clear();
    Run(299.5);
    EXPECT_FALSE(log.Contains("Fetch completed successfully!"));
    Run(0.6);
    EXPECT_EQ(Requests(), 2);
    EXPECT_TRUE(log.Contains("Fetch completed successfully! demoBean:"));

    // 300 s of wall time later the cache is stale: the next cycle asks, and is throttled.
    Clock::Get().Advance(std::chrono::seconds(300));
    Answer(429);
    log.Clear();
    Run(300.3);
    EXPECT_EQ(Requests(), 3);
    EXPECT_TRUE(log.Contains("Fetch encountered an error."));
    EXPECT_TRUE(log.Contains("Fetch throttled until "));
    EXPECT_FALSE(log.Contains("Fetch failed for unknown reason"));
    // Throttled for 60 s of wall time: the retry 30 s later fails at once, without a request.
    log.Clear();
    Run(30.2);
    EXPECT_EQ(Requests(), 3);
    EXPECT_TRUE(log.Contains("Fetch throttled until "));
    EXPECT_EQ(config->GetRemoteConfigValue<std::string>("welcome_text"), "from the service");
}

TEST(FireCloudMsgKinds, MessagesAreClassifiedReportedAndPassedOn) {
    auto backend = std::make_unique<MemoryAnalyticsBackend>();
    const auto memory = backend->log();
    auto previous = AnalyticsSdk::SetBackend(std::move(backend));
    Push::PushMessaging::ResetForTests();
    FireCloudMsg& msg = FireCloudMsg::Instance();
    std::vector<CloudMsgArg> received;
    const int id = msg.AddOnCloudNotiMsgReceived([&](const void*, const CloudMsgArg& a) { received.push_back(a); });
    Push::PushMessaging::DeliverMessage({});
    EXPECT_TRUE(received.empty());  // not initialised: nothing arrives

    msg.InitializeCloudMsg();
    struct Case {
        bool notification;
        std::string title;
        bool opened;
        CloudMsgType type;
        const char* category;
    };
    const Case cases[] = {
        {true, "T", true, CloudMsgType::NotificationOpen, "通知类型打开"},
        {false, "", true, CloudMsgType::DataOpen, "数据类型打开"},
        {true, "", false, CloudMsgType::DataForground, "数据类型没有打开"},
        {true, "T", false, CloudMsgType::NotificationForground, "通知类型没有打开"},
    };
    for (const Case& c : cases) {
        Push::Message m;
        m.messageId = "42";
        m.notificationOpened = c.opened;
        if (c.notification) m.notification = Push::Notification{c.title, "B"};
        Push::PushMessaging::DeliverMessage(m);
        ASSERT_FALSE(received.empty());
        EXPECT_EQ(received.back().mCloudMsgType, c.type);
        ASSERT_FALSE(memory->events.empty());
        EXPECT_EQ(memory->events.back().name, c.category);
    }
    EXPECT_EQ(received.size(), 4u);
    Push::PushMessaging::DeliverToken("tok");
    EXPECT_EQ(memory->events.back().name, "FireBase通知");
    msg.RemoveOnCloudNotiMsgReceived(id);
    Push::PushMessaging::ResetForTests();
    AnalyticsSdk::SetBackend(std::move(previous));
}

}  // namespace
