/*
 * Checks how network addresses are chosen and then put to use, with real HTTP requests to servers
 * running inside the test process. Settings come from a JSON file merged with command-line
 * options; wiring them fills the worker's shared settings, configures the remote config and, when
 * asked, starts the push spool. These services are process-wide, so the fixture resets them around
 * each of its tests and stops the wiring first. Requests finish only while the test drives the
 * engine: the loops wait for network activity, then tick, until a callback or the request reports
 * completion.
 */
#include "app/NetworkWiring.h"

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>

#include <gtest/gtest.h>

#include "adsdk/config/WorkerTask.h"
#include "app/AppOptions.h"
#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/services/Application.h"
#include "engine/services/WebRequest.h"
#include "platform/push/PushMessaging.h"
#include "platform/remoteconfig/RemoteConfig.h"
#include "tools/devserver/DevServer.h"
#include "tools/devserver/HttpServer.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class NetworkWiringTest : public ::testing::Test {
protected:
    // Starts from a clean engine, remote config and push state, whatever ran earlier in the
    // process. The process id in the folder name keeps parallel test processes apart, and the
    // removal clears what a killed run with the same id left behind.
    void SetUp() override {
        Engine::ResetForTests();
        Debug::SetConsoleEnabled(false);
        dir = fs::temp_directory_path() / ("network-wiring-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "root");
        Application::SetPersistentDataPath((dir / "data").string());
        Application::SetStreamingAssetsPath((dir / "assets").string());
        RemoteConfig::RemoteConfigSdk::DefaultInstance().ResetForTests();
        Push::PushMessaging::ResetForTests();
    }
    // The network services stop before the state they use is reset and before the folder holding
    // the push spool is deleted.
    void TearDown() override {
        StopNetworkServices();
        Push::PushMessaging::ResetForTests();
        RemoteConfig::RemoteConfigSdk::DefaultInstance().ResetForTests();
        // The worker settings are one shared object that the wiring fills; left alone, the
        // addresses of this test would still be set in the next one.
        VelomarkAds::WorkerTask::Settings() = {};
        Application::SetStreamingAssetsPath("");
        Engine::ResetForTests();
        fs::remove_all(dir);
    }
    // Creates missing parent folders and replaces existing content. The temporary stream closes at
    // the end of its statement, so the text is written out before the path is returned for use
    // inside a call.
    fs::path Write(const fs::path& file, const std::string& text) {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << text;
        return file;
    }

    // Holds everything one test writes: "root" is served by the dev backend, "data" is the
    // persistent folder with the spool in "data/push", and "assets" is the base for relative
    // certificate paths.
    fs::path dir;
};

TEST_F(NetworkWiringTest, CommandLineOverridesTheSettingsFileValueByValue) {
    const fs::path file = Write(dir / "services.json",
                                R"({"config_server":"https://cfg.example","country_service":"http://ip.example/json",
        "remote_config":"https://cfg.example/rc","ca_file":"certs/ca.pem"})");
    struct Case {
        const char* name;
        std::string configServer, countryService, remoteConfig;  // options
        std::string wantConfig, wantCountry, wantRemote;
    } cases[] = {
        {"file only", "", "", "", "https://cfg.example", "http://ip.example/json", "https://cfg.example/rc"},
        {"all three", "http://127.0.0.1:1", "http://127.0.0.1:1/country", "http://127.0.0.1:1/remote_config",
         "http://127.0.0.1:1", "http://127.0.0.1:1/country", "http://127.0.0.1:1/remote_config"},
        {"one", "", "http://c", "", "https://cfg.example", "http://c", "https://cfg.example/rc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppOptions options;
        options.configServer = c.configServer;
        options.countryService = c.countryService;
        options.remoteConfig = c.remoteConfig;
        const VelomarkAds::ServiceSettings s = ResolveServiceSettings(file, options);
        EXPECT_EQ(s.configServer, c.wantConfig);
        EXPECT_EQ(s.countryService, c.wantCountry);
        EXPECT_EQ(s.remoteConfig, c.wantRemote);
        EXPECT_EQ(fs::path(s.caFile), dir / "assets" / "certs" / "ca.pem");  // relative: from the assets
    }
}

TEST_F(NetworkWiringTest, ABrokenSettingsFileLeavesOnlyTheCommandLine) {
    AppOptions options;
    options.configServer = "http://127.0.0.1:1";
    // A value of the wrong type and an absent file must give the same result: nothing from the
    // file, and the option still applied.
    for (const fs::path& file : {Write(dir / "bad.json", "{\"config_server\": 5}"), dir / "missing.json"}) {
        const VelomarkAds::ServiceSettings s = ResolveServiceSettings(file, options);
        EXPECT_EQ(s.configServer, "http://127.0.0.1:1") << file;
        EXPECT_TRUE(s.countryService.empty());
        // An empty certificate path has to stay empty; joined to the assets folder like a relative
        // one, it would turn into the folder's own path.
        EXPECT_TRUE(s.caFile.empty());
    }
}

// Push messages are off unless the settings file or --push-messages turns them on; off, no
// spool runs (no token event, no message read).
TEST_F(NetworkWiringTest, PushMessagesRunOnlyWhenTheSettingsOrTheOptionAskForThem) {
    // The two sources combine as a logical or: the fifth row has false in the file and the option
    // set, and push messages run. The option can switch them on but not off.
    struct Case {
        const char* file;  // services.json content; nullptr: no file
        bool option;
        bool want;
    } cases[] = {
        {nullptr, false, false},
        {R"({"config_server":"http://x"})", false, false},
        {R"({"push_messages":false})", false, false},
        {R"({"push_messages":true})", false, true},
        {R"({"push_messages":false})", true, true},
        {nullptr, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file ? c.file : "(no file)") + (c.option ? " --push-messages" : ""));
        const fs::path file = dir / "services.json";
        // Every row uses the same file name, so without the removal a row with no file would read
        // the content of the row before it.
        fs::remove(file);
        if (c.file) Write(file, c.file);
        AppOptions options;
        options.pushMessages = c.option;
        const VelomarkAds::ServiceSettings settings = ResolveServiceSettings(file, options);
        EXPECT_EQ(settings.pushMessages, c.want);
        WireNetworkServices(settings, dir / "data");
        EXPECT_EQ(PushMessagesRunning(), c.want);
        // Stopping in each round makes the next row's running state the result of its own wiring,
        // not of a spool left over from this one.
        StopNetworkServices();
    }
    // A wrong type is refused, not read as off.
    std::string error;
    EXPECT_FALSE(VelomarkAds::ServiceSettings::Load(Write(dir / "typo.json", R"({"push_messages":"yes"})"), &error));
    EXPECT_NE(error.find("push_messages"), std::string::npos) << error;
}

// The wiring against the dev backend: the worker and the remote config point at it, the
// remote value arrives, and a message dropped into the push spool reaches a subscriber.
TEST_F(NetworkWiringTest, ServicesReachTheDevBackendAndThePushSpool) {
    Write(dir / "root" / "remote_config.json", R"({"welcome_text":"served by the test backend"})");
    Write(dir / "root" / "config.json", R"({"version":"3"})");
    devserver::DevServer server({dir / "root", {}, "DE"});
    ASSERT_TRUE(server.Start(0));
    VelomarkAds::ServiceSettings settings;
    settings.configServer = server.baseUrl();
    settings.countryService = server.baseUrl() + "/country";
    settings.remoteConfig = server.baseUrl() + "/remote_config";
    settings.pushMessages = true;

    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<std::string> messages;
    // Subscribed before the wiring starts the spool, so no message can arrive unheard. The handler
    // runs while the test thread is blocked in the wait below, hence the mutex around the list.
    Push::PushMessaging::AddMessageReceived([&](const void*, const Push::Message& m) {
        std::lock_guard lock(mutex);
        messages.push_back(m.messageId);
        arrived.notify_all();
    });
    WireNetworkServices(settings, dir / "data");
    EXPECT_EQ(VelomarkAds::WorkerTask::Settings().configServer, server.baseUrl());
    EXPECT_EQ(VelomarkAds::WorkerTask::Settings().countryService, server.baseUrl() + "/country");

    auto& remote = RemoteConfig::RemoteConfigSdk::DefaultInstance();
    bool fetched = false, activated = false;
    // Activation is chained to the end of the fetch because the served value is read only after
    // both steps.
    remote.FetchAsync(0s, [&](RemoteConfig::TaskStatus) {
        fetched = true;
        remote.ActivateAsync([&](bool) { activated = true; });
    });
    // At most 500 ticks, about 8.3 s of engine time. Blocking while a request is pending keeps the
    // ticks from running out before the real answer arrives.
    for (int i = 0; i < 500 && !activated; ++i) {
        if (WebRequest::pendingCount() > 0) WebRequest::WaitForFinished(2s);  // a loaded machine may be slow
        Engine::Tick(1.0 / 60);
    }
    ASSERT_TRUE(fetched);
    ASSERT_TRUE(activated);
    EXPECT_EQ(remote.GetValue("welcome_text").StringValue(), "served by the test backend");

    Write(dir / "data" / "push" / "001.json",
          R"({"from":"devserver","message_type":"data","message_id":"m-1","data":{"k":"v"}})");
    // The wait tests its condition before sleeping, so a message delivered before this lock was
    // taken still counts.
    std::unique_lock lock(mutex);
    // The spool thread polls every 0.5 s; the wait ends as soon as it has delivered.
    EXPECT_TRUE(arrived.wait_for(lock, 60s, [&] { return !messages.empty(); }));
    EXPECT_EQ(messages, std::vector<std::string>{"m-1"});
    lock.unlock();
    server.Stop();
}

TEST_F(NetworkWiringTest, WithTheBackendDownRequestsFailAndNothingElseHappens) {
    VelomarkAds::ServiceSettings settings;
    settings.remoteConfig = "http://127.0.0.1:9/remote_config";  // discard port: nothing listens
    WireNetworkServices(settings, dir / "data");
    auto& remote = RemoteConfig::RemoteConfigSdk::DefaultInstance();
    bool done = false;
    // The callback has to come even when the connection is refused; it only ends the loop, and the
    // outcome is read from the fetch status afterwards.
    remote.FetchAsync(0s, [&](RemoteConfig::TaskStatus) { done = true; });
    for (int i = 0; i < 500 && !done; ++i) {
        if (WebRequest::pendingCount() > 0) WebRequest::WaitForFinished(2s);  // a loaded machine may be slow
        Engine::Tick(1.0 / 60);
    }
    EXPECT_TRUE(done);
    EXPECT_EQ(remote.Info().lastFetchStatus, RemoteConfig::LastFetchStatus::Failure);
}

// The dev backend joins connection threads once they are done, so a long session keeps only
// the running ones.
TEST(DevServerThreads, FinishedConnectionThreadsAreReaped) {
    Engine::ResetForTests();
    devserver::HttpServer server([](const devserver::HttpRequest&) { return devserver::HttpResponse{}; });
    ASSERT_TRUE(server.Start(0));
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/x";
    // The requests run one after another, so earlier connections can finish before a later accept.
    // Without reaping, the server would hold about 40 threads by the end.
    for (int i = 0; i < 40; ++i) {
        auto request = WebRequest::Get(url);
        request->SendWebRequest();
        for (int f = 0; f < 500 && !request->isDone(); ++f) {
            if (WebRequest::pendingCount() > 0) WebRequest::WaitForFinished(2s);
            Engine::Tick(1.0 / 60);
        }
    }
    // Each accept reaps what has finished before it: at most the last connection or two remain.
    EXPECT_LE(server.KeptThreads(), 2u);
    server.Stop();
    // Stopping also joins the threads that no later accept was left to reap.
    EXPECT_EQ(server.KeptThreads(), 0u);
}

}  // namespace
