// The game against the development backend, both as built programs: the test starts
// build/bin/sinkhole-devserver on a free loopback port with a temporary root and a request log,
// then runs the game headless on the virtual clock with --config-server, --country-service and
// --remote-config pointing at it, and reads the request log, the data folder and the output.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "GameRun.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using e2e::Event;
using e2e::GameRun;

std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteText(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

std::vector<std::string> Lines(const fs::path& file) {
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// sinkhole-devserver on port 0 (the system picks a free one); the port is read from its first
// line, "listening on http://127.0.0.1:PORT". SIGTERM and a wait on destruction.
class DevServerProcess {
public:
    DevServerProcess(const fs::path& root, const fs::path& requestLog, const std::string& country) {
        int out[2];
        if (::pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_addclose(&actions, out[1]);
        std::vector<std::string> args = {std::string(SINKHOLE_BINARY_DIR) + "/bin/sinkhole-devserver",
                                         "--port",
                                         "0",
                                         "--root",
                                         root.string(),
                                         "--request-log",
                                         requestLog.string(),
                                         "--country",
                                         country};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        // Blocks until the server has bound its port (or ended, which closes the pipe).
        std::string line;
        char c = 0;
        while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
        ::close(out[0]);
        const std::string prefix = "listening on ";
        if (line.rfind(prefix, 0) == 0) url_ = line.substr(prefix.size());
    }
    ~DevServerProcess() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    DevServerProcess(const DevServerProcess&) = delete;
    DevServerProcess& operator=(const DevServerProcess&) = delete;

    // "http://127.0.0.1:PORT"; empty when the server did not start.
    const std::string& url() const { return url_; }

private:
    pid_t pid_ = -1;
    std::string url_;
};

std::int64_t NowMills() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

TEST(NetworkRun, TheGameFollowsTheDevBackend) {
    const fs::path base = e2e::FreshDataDir("network");
    const fs::path root = base / "root";
    const fs::path data = base / "data";
    const fs::path requestLog = base / "requests.log";
    const fs::path workingCopy = data / "VelomarkAds" / "Data" / "android_config.json";

    // The backend's answer: the dev server's own configuration with another interstitial unit
    // and the request events switched on, so the adapter's new list shows in the analytics file.
    // (The server form cannot carry a list of apps: its "}" cuts the group.)
    nlohmann::ordered_json answer = nlohmann::ordered_json::parse(
        ReadText(fs::path(SINKHOLE_SOURCE_DIR) / "tools/devserver/root/config.json"));
    answer["admob_position_mediation_full_ids"] = "{count=1}{pos1=sandbox/interstitial/7,full}";
    answer["log_ctrl"] =
        "{ad_config=1}{ad_error=1}{ad_request=1}{ad_impression=1}{ad_click=1}{ad_statistics=1}"
        "{ad_total_chance=1}{test_mode=1}";
    WriteText(root / "config.json", answer.dump(1));
    WriteText(root / "remote_config.json", R"({"welcome_text":"served to the network run"})");

    // The data folder of an installation whose last answer is 56 2/3 minutes old: the shipped
    // configuration as its working copy, test mode for the debug log, one push message waiting.
    fs::create_directories(workingCopy.parent_path());
    fs::copy_file(fs::path(SINKHOLE_SOURCE_DIR) / "assets/VelomarkAds/Data/android_config.json", workingCopy);
    ASSERT_NE(ReadText(workingCopy).find("sandbox/interstitial/1;sandbox/interstitial/2"), std::string::npos);
    const std::int64_t lastUpdate = NowMills() - 3'400'000;
    WriteText(data / "prefs.json", nlohmann::json{{"last_config_update_time", std::to_string(lastUpdate)}}.dump());
    WriteText(data / "external" / "adsplugin_test_mode", "");
    // The spool takes *.json only: the message is written under another name and renamed.
    WriteText(data / "push" / "m-net-1.tmp",
              R"({"from":"devserver","message_type":"data","message_id":"m-net-1","data":{"k":"v"}})");
    fs::rename(data / "push" / "m-net-1.tmp", data / "push" / "m-net-1.json");

    DevServerProcess server(root, requestLog, "DE");
    ASSERT_FALSE(server.url().empty()) << "sinkhole-devserver did not start";
    const std::string& url = server.url();
    // 700 s of game time: worker checks at 0 s (within the hour), 300 s (past it) and 600 s
    // (within the hour of the new answer). The frame limit only guards against a stuck run.
    const GameRun r = e2e::RunGameIn(data, "--clock virtual --config-server " + url + " --country-service " + url +
                                               "/country --remote-config " + url +
                                               "/remote_config --push-messages --ads-profile "
                                               "assets/ads/nofill_profile.json --max-seconds 700 --frames 200000");
    ASSERT_EQ(r.status, 0) << r.output;
    ASSERT_EQ(r.OutputCount("(game-time limit)"), 1) << r.output;

    // One country lookup, one configuration request (with the country it answered), and the
    // remote-config document.
    int country = 0, config = 0, remote = 0;
    for (const std::string& line : Lines(requestLog)) {
        if (line == "GET /country 200") ++country;
        if (line.rfind("GET /config?", 0) == 0) {
            ++config;
            EXPECT_NE(line.find("country_code=DE"), std::string::npos) << line;
            EXPECT_NE(line.find(" 200"), std::string::npos) << line;
        }
        if (line == "GET /remote_config 200") ++remote;
    }
    EXPECT_EQ(country, 1);
    EXPECT_EQ(config, 1) << ReadText(requestLog);
    EXPECT_GE(remote, 1);

    // The request went out at the first check after the hour: stored at least an hour and at
    // most one check interval (plus the request) after the previous answer.
    const std::int64_t stored = std::stoll(r.Pref("last_config_update_time"));
    EXPECT_GE(stored - lastUpdate, 3'600'001);
    EXPECT_LE(stored - lastUpdate, 3'600'001 + 300'000 + 30'000);

    // The changed answer replaced the working copy and was reloaded: the adapter's interstitial
    // list is the new one.
    const nlohmann::json copy = nlohmann::json::parse(ReadText(workingCopy), nullptr, false);
    ASSERT_TRUE(copy.is_object()) << ReadText(workingCopy);
    EXPECT_EQ(copy["admob_position_mediation_full_ids"].value("pos1", ""), "sandbox/interstitial/7,full");
    EXPECT_EQ(r.OutputCount("ADSDK_配置 有变化，重新load config"), 1) << r.output;
    EXPECT_GE(r.Count({"ADSDK_广告位_请求", "ADMOB_FULL", "sandbox/interstitial/7"}), 1);
    // The reload switches the request events on at once, the adapter rebuilds its lists when bus
    // code 0 is delivered, a frame or more later: a shipped unit may be requested in between (how
    // many frames the answer takes depends on the real time of the request). None after the
    // first request of the new unit.
    const int firstNew = r.IndexOf({"ADSDK_广告位_请求", "ADMOB_FULL", "sandbox/interstitial/7"});
    ASSERT_GE(firstNew, 0);
    EXPECT_EQ(r.IndexOf({"ADSDK_广告位_请求", "ADMOB_FULL", "sandbox/interstitial/1"}, firstNew), -1);
    EXPECT_EQ(r.IndexOf({"ADSDK_广告位_请求", "ADMOB_FULL", "sandbox/interstitial/2"}, firstNew), -1);

    // Without interstitials the shipped promotion stood in at a main point.
    EXPECT_GE(r.Count({"ADSDK_广告位_显示", "RECOMMEND_FULL_主_游戏结束", "com.velomark.colordrop"}), 1);

    // The remote document was fetched and activated.
    EXPECT_GE(r.OutputCount("FireRemoteConfig :Remote data loaded and ready"), 1) << r.output;

    // Push messages were switched on: the token was reported, the spooled message reached the
    // subscriber, which reported it, and left the spool.
    EXPECT_EQ(r.Count({"FireBase通知", "Token", "注册成功"}), 1);
    EXPECT_EQ(r.Count({"数据类型没有打开", "通知ID", "m-net-1"}), 1);
    EXPECT_FALSE(fs::exists(data / "push" / "m-net-1.json"));
}

}  // namespace
