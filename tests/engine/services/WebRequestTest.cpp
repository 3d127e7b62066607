/*
 * Runs web requests end to end against a loopback server, where the path of the url picks the
 * server's behaviour: a plain answer, a stall, a dropped connection, an oversized body or a
 * redirect. A request is sent first and its outcome shows up only through a later pump, so most
 * tests send, call Drive, and then read result, code, text and error. Further tests cover refused
 * addresses, local files, TLS with a private CA file, and a coroutine that awaits a request while
 * the frame loop runs.
 */
#include "engine/services/WebRequest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "engine/core/Behaviour.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "tests/support/LoopbackServer.h"

namespace fs = std::filesystem;
using Result = WebRequest::Result;

namespace {

// Equals the 65536 quoted in the expected error texts of OutcomesOfAnswers, so the two must change
// together.
constexpr std::size_t kSmallLimit = 64 * 1024;

// Byte i holds i * 10; the 24 bytes of a 3 × 2 RGBA picture end at 230, so nothing wraps and a
// test can predict any byte.
std::string PngBytes() {
    std::vector<std::uint8_t> rgba(3 * 2 * 4, 0);
    for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<std::uint8_t>(i * 10);
    const auto png = Image(3, 2, rgba).EncodePng();
    return std::string(png.begin(), png.end());
}

void Handle(LoopbackServer::Connection& conn, const std::string& path) {
    if (path == "/text") {
        conn.Respond(200, "OK", "hello 你好");
    } else if (path == "/missing") {
        conn.Respond(404, "Not Found", "no such page");
    } else if (path == "/slow") {
        conn.Pause(60000);  // far past any time-out a test sets; ends early when the server stops
        conn.Respond(200, "OK", "late");
    } else if (path == "/hang") {
        // Returns once the client hangs up, which lets a test see that a transfer was really cut.
        conn.WaitForPeerClose();
    } else if (path == "/drop") {
        // closes without answering
    } else if (path == "/short") {
        // Promises 100 bytes and delivers ten, so the client gets a valid status line but an
        // incomplete body.
        conn.Send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\nonly ten b");
    } else if (path == "/huge-declared") {
        conn.Send("HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\nConnection: close\r\n\r\n");
        conn.Send(std::string(1000000, 'x'));
    } else if (path == "/huge-streamed") {
        // No length announced: the limit must hold while the body streams in.
        conn.Send("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
        // At 50000 bytes a piece the second one passes the 65536 limit. The loop ends early when
        // Send fails, as it can once the client has hung up.
        for (int i = 0; i < 20 && conn.Send(std::string(50000, 'y')); ++i) {
        }
    } else if (path == "/picture") {
        conn.Respond(200, "OK", PngBytes(), "Content-Type: image/png\r\n");
    } else if (path == "/redirect") {
        conn.Respond(302, "Found", "", "Location: /text\r\n");
    } else if (path == "/loop") {
        // Points to itself, so only the client's redirect limit ends it.
        conn.Respond(302, "Found", "", "Location: /loop\r\n");
    } else if (path == "/to-file") {
        // File urls work when asked for directly, but a server must not be able to send the client
        // to one.
        conn.Respond(302, "Found", "", "Location: file:///etc/passwd\r\n");
    } else {
        conn.Respond(500, "Internal Server Error", "unknown test path");
    }
}

// Pumps until the request is done; a generous cap only guards against a hung test.
void Drive(WebRequest& request) {
    // The cap is longer than Fetch's 60 s default, so a stuck transfer ends with its own time-out
    // error before this loop gives up. The assertion below leaves only Drive, not the calling
    // test.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (!request.isDone() && std::chrono::steady_clock::now() < deadline) {
        WebRequest::WaitAndPump(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(request.isDone()) << request.url();
}

// The default time-out only guards against a hang: a loaded sanitizer build may take seconds.
std::unique_ptr<WebRequest> Fetch(const std::string& url,
                                  std::chrono::milliseconds timeout = std::chrono::milliseconds(60000)) {
    auto request = WebRequest::Get(url);
    request->SetTimeout(timeout);
    // Requests made with WebRequest::Get directly, as in several tests below, do not get this
    // limit.
    request->SetMaxBodyBytes(kSmallLimit);
    request->SendWebRequest();
    Drive(*request);
    return request;
}

class WebRequestHttp : public ::testing::Test {
protected:
    // Being a fixture member, the server outlives the requests that are locals of a test body.
    LoopbackServer server{&Handle};
};

}  // namespace

TEST_F(WebRequestHttp, OutcomesOfAnswers) {
    struct Case {
        std::string path;
        Result result;
        long code;
        std::string body;
        std::string error;
    };
    // The code tells how far an exchange got: 0 for /drop, where no status line came; 200 for
    // /short and the oversized bodies, whose headers had arrived; 302 for redirects that were not
    // completed. A ProtocolError keeps its body, while a ConnectionError shows none even if bytes
    // came in. An empty error column leaves the wording open, but the checks below still demand
    // some message on failure.
    const Case cases[] = {
        {"/text", Result::Success, 200, "hello 你好", ""},
        {"/missing", Result::ProtocolError, 404, "no such page", "HTTP/1.1 404 Not Found"},
        {"/redirect", Result::Success, 200, "hello 你好", ""},
        {"/drop", Result::ConnectionError, 0, "", ""},
        {"/short", Result::ConnectionError, 200, "", ""},
        {"/loop", Result::ConnectionError, 302, "", "Redirect limit exceeded"},
        {"/to-file", Result::ConnectionError, 302, "", ""},
        {"/huge-declared", Result::ConnectionError, 200, "", "Response body exceeds the size limit of 65536 bytes"},
        {"/huge-streamed", Result::ConnectionError, 200, "", "Response body exceeds the size limit of 65536 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        auto request = Fetch(server.url(c.path));
        EXPECT_EQ(request->result(), c.result);
        EXPECT_EQ(request->responseCode(), c.code);
        EXPECT_EQ(request->text(), c.body);
        if (!c.error.empty()) {
            EXPECT_EQ(request->error(), c.error);
        }
        if (c.result == Result::Success) {
            EXPECT_TRUE(request->error().empty());
        } else {
            EXPECT_FALSE(request->error().empty());
        }
    }
}

TEST_F(WebRequestHttp, SlowAnswerPastTheTimeoutFails) {
    // The server stalls for 60 s against a time-out of 200 ms, so the margin holds on a slow
    // machine too.
    auto request = Fetch(server.url("/slow"), std::chrono::milliseconds(200));
    EXPECT_EQ(request->result(), Result::ConnectionError);
    EXPECT_EQ(request->error(), "Request timeout");
    EXPECT_TRUE(request->bytes().empty());
}

TEST_F(WebRequestHttp, NothingIsVisibleBeforeThePump) {
    auto request = WebRequest::Get(server.url("/text"));
    EXPECT_FALSE(request->isDone());
    EXPECT_EQ(request->result(), Result::InProgress);
    request->SendWebRequest();
    // The answer may already have arrived, yet the visible state must wait for a pump on this
    // thread, so these checks do not race with the transfer.
    EXPECT_FALSE(request->isDone());
    EXPECT_EQ(request->result(), Result::InProgress);
    EXPECT_TRUE(request->bytes().empty());
    Drive(*request);
    EXPECT_EQ(request->result(), Result::Success);
}

TEST_F(WebRequestHttp, DestroyingARequestAbortsItsTransfer) {
    auto request = WebRequest::Get(server.url("/hang"));
    request->SendWebRequest();
    // Let the worker connect and send before the request goes away.
    ASSERT_TRUE(server.WaitForRequests(1, 60000));
    request.reset();
    // The /hang handler waits for the client to close, so this shows that destroying the request
    // closed the connection and did not leave it to a time-out.
    EXPECT_TRUE(server.WaitForPeerGone(60000));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The pending count may lag behind the closed connection, so the loop pumps until it reaches
    // zero.
    while (WebRequest::pendingCount() > 0 && std::chrono::steady_clock::now() < deadline) {
        WebRequest::WaitAndPump(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(WebRequest::pendingCount(), 0u);
}

TEST_F(WebRequestHttp, AbortEndsARunningRequest) {
    auto request = WebRequest::Get(server.url("/hang"));
    request->SendWebRequest();
    request->Abort();
    // The abort may strike before the connection is made; either way its outcome is collected by
    // pumping, like that of other requests.
    Drive(*request);
    EXPECT_EQ(request->result(), Result::ConnectionError);
    EXPECT_EQ(request->error(), "Request aborted");
}

TEST_F(WebRequestHttp, PictureAnswersDecodeAndOthersFail) {
    auto picture = Fetch(server.url("/picture"));
    ASSERT_EQ(picture->result(), Result::Success);
    EXPECT_EQ(picture->image().width(), 3);
    EXPECT_EQ(picture->image().height(), 2);
    // Byte 5 is the green value of the second pixel: 5 * 10 = 50. PNG is lossless, so the match is
    // exact.
    EXPECT_EQ(picture->image().pixels()[5], 50);

    auto notPicture = Fetch(server.url("/text"));
    // For a plain Get the transfer alone decides the result; that the body is no picture shows up
    // only in image().
    ASSERT_EQ(notPicture->result(), Result::Success);
    EXPECT_TRUE(notPicture->image().empty());
    EXPECT_FALSE(notPicture->image().error().empty());

    // A picture request decodes on the worker and reports a non-picture as a data failure.
    auto texture = WebRequest::GetTexture(server.url("/text"));
    texture->SendWebRequest();
    Drive(*texture);
    EXPECT_EQ(texture->result(), Result::DataProcessingError);
    // The body stays readable after decoding has failed.
    EXPECT_EQ(texture->text(), "hello 你好");

    auto goodTexture = WebRequest::GetTexture(server.url("/picture"));
    goodTexture->SendWebRequest();
    Drive(*goodTexture);
    EXPECT_EQ(goodTexture->result(), Result::Success);
    EXPECT_EQ(goodTexture->image().width(), 3);
}

TEST(WebRequestAddress, UnsupportedSchemesAndRefusedConnections) {
    // A closed port: bind one, note it, close it.
    int port = 0;
    {
        LoopbackServer closed{&Handle};
        port = closed.port();
    }
    // Bad addresses must end like network failures, through Drive and with a message, instead of
    // failing at Get. The last url uses the port that has just been released.
    const std::string cases[] = {"ftp://127.0.0.1/x", "gopher://127.0.0.1/", "not an address",
                                 "http://127.0.0.1:" + std::to_string(port) + "/"};
    for (const auto& url : cases) {
        SCOPED_TRACE(url);
        auto request = Fetch(url);
        EXPECT_EQ(request->result(), Result::ConnectionError);
        EXPECT_FALSE(request->error().empty());
    }
}

TEST(WebRequestFile, LocalFilesFoundAndMissing) {
    const fs::path folder = fs::temp_directory_path() / ("sinkhole-web-file-" + std::to_string(::getpid()));
    fs::create_directories(folder / "with space");
    const fs::path file = folder / "with space" / "data.txt";
    std::ofstream(file) << "line one\nline two";

    auto found = Fetch("file://" + file.string());
    EXPECT_EQ(found->result(), Result::Success);
    EXPECT_EQ(found->text(), "line one\nline two");

    // The same file as above, with the space written as %20, so both spellings must resolve.
    auto escaped = Fetch("file://" + (folder / "with%20space" / "data.txt").string());
    EXPECT_EQ(escaped->result(), Result::Success);

    auto missing = Fetch("file://" + (folder / "nothing.txt").string());
    EXPECT_EQ(missing->result(), Result::ConnectionError);
    EXPECT_TRUE(missing->bytes().empty());

    auto folderItself = Fetch("file://" + folder.string());
    EXPECT_EQ(folderItself->result(), Result::ConnectionError);

    // One byte over the limit, which must hold for local files as well.
    std::ofstream(folder / "big.bin") << std::string(kSmallLimit + 1, 'z');
    auto big = Fetch("file://" + (folder / "big.bin").string());
    EXPECT_EQ(big->result(), Result::ConnectionError);

    fs::remove_all(folder);
}

TEST(WebRequestHttps, SelfSignedServerNeedsItsCaFile) {
    const fs::path folder = fs::temp_directory_path() / ("sinkhole-web-tls-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    {
        // The inner block destroys the server before the folder it was given is deleted.
        LoopbackServer server{&Handle, folder.string()};

        auto trusted = WebRequest::Get(server.url("/text"));
        trusted->SetCaFile(server.caFile());
        trusted->SetTimeout(std::chrono::milliseconds(60000));
        trusted->SendWebRequest();
        Drive(*trusted);
        EXPECT_EQ(trusted->result(), Result::Success) << trusted->error();
        EXPECT_EQ(trusted->text(), "hello 你好");

        // The same server without its CA file: the failure shows that the success above came from
        // SetCaFile and not from checks being off.
        auto untrusted = Fetch(server.url("/text"));
        EXPECT_EQ(untrusted->result(), Result::ConnectionError);
        EXPECT_TRUE(untrusted->text().empty());
        EXPECT_NE(untrusted->error().find("SSL"), std::string::npos) << untrusted->error();
    }
    fs::remove_all(folder);
}

namespace {
class Fetcher : public Behaviour {
public:
    std::string text;
    // The url is taken by value because the coroutine can outlive the caller's argument. The
    // request lives in the coroutine's frame, so it survives the suspension at co_await.
    Routine Fetch(std::string url) {
        auto request = WebRequest::Get(std::move(url));
        request->SetTimeout(2);
        request->SendWebRequest();
        co_await *request;
        text = request->text();
        // Set last, so a loop that sees done can rely on text being filled in.
        done = true;
    }
    bool done = false;
};
}  // namespace

// Without any manual pump: the frame loop delivers, the routine resumes.
TEST_F(WebRequestHttp, RoutineAwaitsARequestThroughTheFrameLoop) {
    Engine::ResetForTests();
    auto* fetcher = GameObject::Create("Fetcher")->AddComponent<Fetcher>();
    fetcher->StartCoroutine(fetcher->Fetch(server.url("/text")));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!fetcher->done && std::chrono::steady_clock::now() < deadline) {
        // Sleeps until a transfer has finished, so the loop does not spin; the Tick that follows
        // delivers the result and resumes the routine.
        WebRequest::WaitForFinished(std::chrono::milliseconds(100));
        Engine::Tick(1.0 / 60.0);
    }
    EXPECT_TRUE(fetcher->done);
    EXPECT_EQ(fetcher->text, "hello 你好");
    Engine::ResetForTests();
}
