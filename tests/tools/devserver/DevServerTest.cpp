#include "tools/devserver/DevServer.h"

#include <chrono>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/services/WebRequest.h"

namespace {

namespace fs = std::filesystem;
using namespace devserver;

class DevServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        base = fs::temp_directory_path() / ("devserver-test-" + std::to_string(::getpid()));
        fs::remove_all(base);
        root = base / "root";
        fs::create_directories(root / "pictures");
        Write(root / "config.json", R"({"recommend_ctrl":"{exe=1}","pic":"{base}/pictures/a.png"})");
        Write(root / "remote_config.json", R"({"DemoKey":"x"})");
        Write(root / "pictures" / "a.png", "PNG");
        Write(base / "secret.txt", "secret");
        fs::create_symlink(base / "secret.txt", root / "link.txt");
        server = std::make_unique<DevServer>(DevServerOptions{root, {}, "FR"});
        ASSERT_TRUE(server->Start(0));
    }
    void TearDown() override {
        server.reset();
        fs::remove_all(base);
    }
    static void Write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

    // One real GET over the loopback: status and body.
    std::pair<long, std::string> Get(const std::string& target) {
        auto request = WebRequest::Get(server->baseUrl() + target);
        request->SetTimeout(60);  // only guards against a hang
        request->SendWebRequest();
        while (!request->isDone()) WebRequest::WaitAndPump(std::chrono::milliseconds(100));
        return {request->responseCode(), request->text()};
    }

    fs::path base, root;
    std::unique_ptr<DevServer> server;
};

TEST_F(DevServerTest, AnswersEveryServiceOfTheGame) {
    const std::string query = "/config?method=get_config&app_id=a&version_code=1&version_name=1.0%20beta"
                              "&country_code=US&lang_code=en&platform=android";
    auto [status, body] = Get(query);
    EXPECT_EQ(status, 200);
    EXPECT_EQ(nlohmann::json::parse(body)["pic"], server->baseUrl() + "/pictures/a.png");

    auto country = Get("/country");
    EXPECT_EQ(country.first, 200);
    EXPECT_EQ(nlohmann::json::parse(country.second)["countryCode"], "FR");

    EXPECT_EQ(Get("/remote_config"), (std::pair<long, std::string>{200, R"({"DemoKey":"x"})"}));
    EXPECT_EQ(Get("/pictures/a.png"), (std::pair<long, std::string>{200, "PNG"}));
}

TEST_F(DevServerTest, RefusesBadRequestsAndEscapes) {
    struct Case {
        const char* target;
        long status;
    };
    const Case cases[] = {
        {"/config?method=other", 400},
        {"/config?method=get_config&app_id=a", 400},  // parameters missing
        {"/pictures/missing.png", 404},
        {"/../secret.txt", 403},
        {"/pictures/%2e%2e/%2e%2e/secret.txt", 403},
        {"/link.txt", 403},  // a symlink out of the root
        {"/pictures/%zz", 400},
        {"/", 403},
    };
    // Straight to the handler: an HTTP client would already drop the dot segments.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        EXPECT_EQ(server->Handle(HttpServer::ParseRequestLine(std::string("GET ") + c.target + " HTTP/1.1")).status,
                  c.status);
    }
    EXPECT_EQ(Get("/pictures/%2e%2e/%2e%2e/secret.txt").first, 403);
}

TEST(DevServerPaths, ResolveInsideKeepsToTheRoot) {
    const fs::path root = fs::temp_directory_path();
    EXPECT_EQ(DevServer::ResolveInside(root, "/a/b.png"), fs::weakly_canonical(root / "a/b.png"));
    EXPECT_EQ(DevServer::ResolveInside(root, "a/../b.png"), fs::weakly_canonical(root / "b.png"));
    EXPECT_TRUE(DevServer::ResolveInside(root, "../x").empty());
    EXPECT_TRUE(DevServer::ResolveInside(root, "a/../../x").empty());
    EXPECT_TRUE(DevServer::ResolveInside(root, "").empty());
}

}  // namespace
