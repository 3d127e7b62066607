#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace devserver {

struct HttpRequest {
    std::string method;                        // "GET"
    std::string target;                        // as sent: "/config?method=get_config&app_id=..."
    std::string path;                          // target before '?', percent-decoded; empty when the decoding failed or
                                               // the target holds a control byte
    std::map<std::string, std::string> query;  // decoded query values (a later key wins)
};

struct HttpResponse {
    int status = 200;
    std::string contentType = "text/plain; charset=utf-8";
    std::string body;
    // Non-empty: the body is this file, streamed from disk in pieces (never held whole), and
    // `body` is ignored. A file that cannot be opened when the answer is sent gives 404.
    std::filesystem::path file{};
};

// A small HTTP/1.1 server on POSIX sockets, bound to 127.0.0.1 only. GET and HEAD; one request
// per connection ("Connection: close"). One thread accepts; each connection is served on its own
// thread, so the handler must be safe to call from several threads at once. Requests larger than
// 16 KiB of head or slower than Limits::headTimeout to arrive are refused without calling the
// handler. At most Limits::maxConnections are served at once: one more (or one whose thread
// cannot start) gets 503 at once and is closed. A client that takes no bytes for
// Limits::sendTimeout is dropped, and Stop() ends every send within a tenth of a second.
class HttpServer {
public:
    using Handler = std::function<HttpResponse(const HttpRequest&)>;
    struct Limits {
        std::size_t maxConnections = 32;
        std::chrono::milliseconds headTimeout{5000};
        std::chrono::milliseconds sendTimeout{10000};
    };

    explicit HttpServer(Handler handler);
    HttpServer(Handler handler, Limits limits);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Binds 127.0.0.1:port (0: a free port) and starts serving. False with *error set when the
    // port cannot be bound.
    bool Start(std::uint16_t port, std::string* error = nullptr);
    // Stops accepting, waits for the running connections. Idempotent.
    void Stop();
    std::uint16_t port() const { return port_; }
    // Connection threads not yet joined: the running ones plus those finished within the last
    // few tens of milliseconds (the accept thread reaps finished ones as it goes, and Stop).
    std::size_t KeptThreads() const;

    // "%41" -> "A", "+" kept as "+"; false for a malformed escape or an encoded NUL.
    static bool PercentDecode(const std::string& in, std::string& out);
    static HttpRequest ParseRequestLine(const std::string& line);
    // The request line of a whole request head (up to the first CRLF), parsed; the rest of the
    // head is not read.
    static HttpRequest ParseHead(const std::string& head);

private:
    void AcceptLoop();
    void Serve(int fd);
    // Sends all of `bytes`; false when the client went away, stopped taking bytes for
    // sendTimeout, or the server stops.
    bool SendAll(int fd, std::string_view bytes);
    bool SendFile(int fd, const std::filesystem::path& file, std::uint64_t size);
    // Joins the connection threads that have finished (they exit right after their last write).
    void ReapFinished();

    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;  // set by the thread as its last step
    };

    Handler handler_;
    Limits limits_;
    int listenFd_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread acceptThread_;
    mutable std::mutex mutex_;  // guards workers_ (accept thread, Stop, KeptThreads)
    std::vector<Worker> workers_;
};

}  // namespace devserver
