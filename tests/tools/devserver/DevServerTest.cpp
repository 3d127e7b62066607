/*
 * Exercises the development server over real loopback connections and checks the limits of the
 * HTTP server beneath it. The base fixture builds a throwaway folder and starts a server on it for
 * each test; the limits fixture adds a second server whose handler answers with one 8 MiB file.
 * Requests travel through the WebRequest client, straight into Handle, or over a RawClient that
 * reads nothing until told to. Tests that depend on server threads poll KeptThreads through
 * Eventually instead of sleeping for a fixed time.
 */
#include "tools/devserver/DevServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/services/WebRequest.h"

namespace {

namespace fs = std::filesystem;
using namespace devserver;

class DevServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run side by side out of each other's folder;
        // remove_all clears what an earlier run with the same id left behind.
        base = fs::temp_directory_path() / ("devserver-test-" + std::to_string(::getpid()));
        fs::remove_all(base);
        root = base / "root";
        fs::create_directories(root / "pictures");
        // "{base}" is written literally: the server puts its own address there when it answers,
        // since the port is not known yet.
        Write(root / "config.json", R"({"recommend_ctrl":"{exe=1}","pic":"{base}/pictures/a.png"})");
        Write(root / "remote_config.json", R"({"DemoKey":"x"})");
        Write(root / "pictures" / "a.png", "PNG");
        // This file really exists beside the root, so a 403 in the escape tests comes from the
        // path check and not from a missing file.
        Write(base / "secret.txt", "secret");
        fs::create_symlink(base / "secret.txt", root / "link.txt");
        // No configuration file is named, so the constructor falls back to root/config.json.
        server = std::make_unique<DevServer>(DevServerOptions{root, {}, "FR"});
        // Port 0 asks for a free port, so tests must take the address from baseUrl().
        ASSERT_TRUE(server->Start(0));
    }
    void TearDown() override {
        // The server goes first, so nothing is still serving from the folder when it is deleted.
        server.reset();
        fs::remove_all(base);
    }
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // caller goes on.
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
    // Handle wants method=get_config and all six other keys; dropping one turns the answer into a
    // 400.
    const std::string query =
        "/config?method=get_config&app_id=a&version_code=1&version_name=1.0%20beta"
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
    // 400 marks a request that cannot be understood, 403 a path that ends outside the root or on
    // the root itself, and 404 a path inside it with no file.
    const Case cases[] = {
        {"/config?method=other", 400},
        {"/config?method=get_config&app_id=a", 400},  // parameters missing
        {"/pictures/missing.png", 404},
        {"/../secret.txt", 403},
        {"/pictures/%2e%2e/%2e%2e/secret.txt", 403},
        {"/link.txt", 403},  // a symlink out of the root
        {"/pictures/%zz", 400},
        {"/pictures/a\x01.png", 400},  // raw control bytes are no path
        {"/", 403},
    };
    // Straight to the handler: an HTTP client would already drop the dot segments.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        EXPECT_EQ(server->Handle(HttpServer::ParseRequestLine(std::string("GET ") + c.target + " HTTP/1.1")).status,
                  c.status);
    }
    // Had the client dropped the encoded dots, it would have asked for /secret.txt and got 404, so
    // 403 shows that they reached the server.
    EXPECT_EQ(Get("/pictures/%2e%2e/%2e%2e/secret.txt").first, 403);
}

TEST(DevServerPaths, ResolveInsideKeepsToTheRoot) {
    const fs::path root = fs::temp_directory_path();
    // The expected path is made canonical too, because the temporary folder may itself be reached
    // through a symlink.
    EXPECT_EQ(DevServer::ResolveInside(root, "/a/b.png"), fs::weakly_canonical(root / "a/b.png"));
    // What counts is where the path ends: with root /tmp, "a/../b.png" is /tmp/b.png and stays
    // inside, while "a/../../x" is /x and is refused.
    EXPECT_EQ(DevServer::ResolveInside(root, "a/../b.png"), fs::weakly_canonical(root / "b.png"));
    EXPECT_TRUE(DevServer::ResolveInside(root, "../x").empty());
    EXPECT_TRUE(DevServer::ResolveInside(root, "a/../../x").empty());
    EXPECT_TRUE(DevServer::ResolveInside(root, "").empty());
}

// A raw client: connects to the loopback port, may send a request, and reads only when asked.
struct RawClient {
    // -1 means no connection; the constructor restores it after a failed connect so the destructor
    // does not close the descriptor twice.
    int fd = -1;
    explicit RawClient(std::uint16_t port, int receiveBuffer = 0) {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Set before connect, because the receive window is agreed while the connection is made; a
        // small one makes the sender stall early.
        if (receiveBuffer > 0) ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(port);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    ~RawClient() {
        if (fd >= 0) ::close(fd);
    }
    // MSG_NOSIGNAL turns a send to a closed connection into an error; otherwise SIGPIPE could end
    // the whole test process.
    void Send(const std::string& text) const { (void)::send(fd, text.data(), text.size(), MSG_NOSIGNAL); }
    // Everything until the server closes (or 30 s pass).
    std::string ReadAll() const {
        std::string out;
        char buffer[4096];
        while (true) {
            pollfd p{fd, POLLIN, 0};
            // The 30 s start again with each chunk, so a long answer that keeps arriving is not
            // cut off.
            if (::poll(&p, 1, 30000) <= 0) break;
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            // 0 is an orderly close and a negative value an error such as a reset; either way the
            // bytes read so far are returned.
            if (n <= 0) break;
            out.append(buffer, static_cast<std::size_t>(n));
        }
        return out;
    }
};

// Waits up to 30 s of real time for `done` (a bound for a loaded machine, never a speed claim).
bool Eventually(const std::function<bool()>& done) {
    // 3000 rounds of 10 ms make the 30 s; the check after the loop covers the last sleep.
    for (int i = 0; i < 3000; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

TEST_F(DevServerTest, FilesAreStreamedNotHeld) {
    std::string big(3u << 20, '\0');
    // The pattern repeats every 23 bytes, which divides no power-of-two buffer size, so a block of
    // such a size that is lost or sent twice shows up as a difference.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + i % 23);
    Write(root / "pictures" / "big.bin", big);
    const HttpResponse answer = server->Handle(HttpServer::ParseRequestLine("GET /pictures/big.bin HTTP/1.1"));
    EXPECT_EQ(answer.status, 200);
    EXPECT_TRUE(answer.body.empty());  // the handler does not read the file
    EXPECT_EQ(answer.file, fs::weakly_canonical(root / "pictures" / "big.bin"));
    auto [status, body] = Get("/pictures/big.bin");
    EXPECT_EQ(status, 200);
    // Compared inside EXPECT_TRUE so that a failure prints the size and not 3 MiB of text.
    EXPECT_TRUE(body == big) << body.size() << " bytes";
}

class HttpServerLimitsTest : public DevServerTest {
protected:
    void StartRaw(HttpServer::Limits limits) {
        // 8 MiB is far more than a 4096-byte receive buffer takes in, so a send to a client that
        // does not read stalls part-way.
        std::string big(8u << 20, 'x');
        Write(root / "big.bin", big);
        raw = std::make_unique<HttpServer>(
            [this](const HttpRequest&) {
                HttpResponse r;
                r.file = root / "big.bin";
                return r;
            },
            limits);
        ASSERT_TRUE(raw->Start(0));
    }
    void TearDown() override {
        // The raw server's handler uses `root` and its file, so it must be gone before the base
        // class deletes the folder.
        raw.reset();
        DevServerTest::TearDown();
    }
    // Clients that ask for the big file and then read nothing (small receive buffers).
    std::vector<std::unique_ptr<RawClient>> StalledClients(int n) const {
        std::vector<std::unique_ptr<RawClient>> clients;
        for (int i = 0; i < n; ++i) {
            // Held by pointer, so a growing vector moves pointers and not RawClient objects, whose
            // destructor closes the descriptor.
            clients.push_back(std::make_unique<RawClient>(raw->port(), 4096));
            clients.back()->Send("GET /big.bin HTTP/1.1\r\nHost: x\r\n\r\n");
        }
        return clients;
    }
    std::unique_ptr<HttpServer> raw;
};

TEST_F(HttpServerLimitsTest, ClientsThatStopReadingAreDroppedAndNeverHoldTheServer) {
    HttpServer::Limits limits;
    limits.sendTimeout = std::chrono::milliseconds(200);
    StartRaw(limits);
    // The variable keeps the sockets open during the wait; a dropped temporary would end the sends
    // by disconnecting instead of by time-out.
    const auto stalled = StalledClients(3);
    // Each send gives up once the client has taken nothing for the send time-out.
    EXPECT_TRUE(Eventually([&] { return raw->KeptThreads() == 0; }));
    // Another client is still served in full.
    RawClient reader(raw->port());
    reader.Send("GET /big.bin HTTP/1.1\r\nHost: x\r\n\r\n");
    const std::string answer = reader.ReadAll();
    // The body is what follows the blank line: total size minus the header length minus the 4
    // bytes of "\r\n\r\n".
    EXPECT_EQ(answer.size() - answer.find("\r\n\r\n") - 4, 8u << 20);
}

TEST_F(HttpServerLimitsTest, StopEndsSendsToClientsThatDoNotRead) {
    HttpServer::Limits limits;
    // With an hour to wait, no send times out during the test, so it must be Stop that ends them.
    limits.sendTimeout = std::chrono::hours(1);
    StartRaw(limits);
    const auto stalled = StalledClients(3);
    ASSERT_TRUE(Eventually([&] { return raw->KeptThreads() == 3; }));
    raw->Stop();  // returned: no connection thread was left blocked in a send
    EXPECT_EQ(raw->KeptThreads(), 0u);
}

TEST_F(HttpServerLimitsTest, ConnectionsAboveTheCapAreTurnedAway) {
    HttpServer::Limits limits;
    limits.maxConnections = 2;
    // Silent connections keep their places for up to an hour, so the cap is still reached when the
    // third client arrives.
    limits.headTimeout = std::chrono::hours(1);
    StartRaw(limits);
    RawClient first(raw->port()), second(raw->port());  // send nothing: each holds a place
    ASSERT_TRUE(Eventually([&] { return raw->KeptThreads() == 2; }));
    RawClient third(raw->port());
    third.Send("GET /big.bin HTTP/1.1\r\nHost: x\r\n\r\n");
    // rfind with position 0 is a prefix test: it looks at the start of the answer and nowhere
    // else.
    EXPECT_EQ(third.ReadAll().rfind("HTTP/1.1 503", 0), 0u);
    EXPECT_EQ(raw->KeptThreads(), 2u);
}

}  // namespace
