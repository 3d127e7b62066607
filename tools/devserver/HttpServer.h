#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace devserver {

struct HttpRequest {
    std::string method;  // "GET"
    std::string target;  // as sent: "/config?method=get_config&app_id=..."
    std::string path;    // target before '?', percent-decoded; empty when the decoding failed
    std::map<std::string, std::string> query;  // decoded query values (a later key wins)
};

struct HttpResponse {
    int status = 200;
    std::string contentType = "text/plain; charset=utf-8";
    std::string body;
};

// A small HTTP/1.1 server on POSIX sockets, bound to 127.0.0.1 only. GET and HEAD; one request
// per connection ("Connection: close"). One thread accepts; each connection is served on its own
// thread, so the handler must be safe to call from several threads at once. Requests larger than
// 16 KiB of head or slower than 5 s to arrive are refused without calling the handler.
class HttpServer {
public:
    using Handler = std::function<HttpResponse(const HttpRequest&)>;

    explicit HttpServer(Handler handler);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Binds 127.0.0.1:port (0: a free port) and starts serving. False with *error set when the
    // port cannot be bound.
    bool Start(std::uint16_t port, std::string* error = nullptr);
    // Stops accepting, waits for the running connections. Idempotent.
    void Stop();
    std::uint16_t port() const { return port_; }
    // Connection threads not yet joined: the running ones plus those finished since the last
    // accept (finished threads are reaped on every accept and on Stop).
    std::size_t KeptThreads() const;

    // "%41" -> "A", "+" kept as "+"; false for a malformed escape or an encoded NUL.
    static bool PercentDecode(const std::string& in, std::string& out);
    static HttpRequest ParseRequestLine(const std::string& line);

private:
    void AcceptLoop();
    void Serve(int fd);
    // Joins the connection threads that have finished (they exit right after their last write).
    void ReapFinished();

    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;  // set by the thread as its last step
    };

    Handler handler_;
    int listenFd_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread acceptThread_;
    mutable std::mutex mutex_;  // guards workers_ (accept thread, Stop, KeptThreads)
    std::vector<Worker> workers_;
};

}  // namespace devserver
