#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A tiny HTTP/1.1 server on 127.0.0.1 for tests, optionally speaking TLS with a certificate made
// at start. One thread accepts; each connection gets its own thread. Handlers run on those
// threads.
class LoopbackServer {
public:
    struct Connection;
    // Receives the request path; writes whatever it wants through `conn`.
    using Handler = std::function<void(Connection& conn, const std::string& path)>;

    struct Tls {
        std::string certPemPath;  // self-signed for 127.0.0.1 / localhost, also the CA file
        std::string keyPemPath;
    };

    // `tlsFolder` non-empty: make a key and certificate there and speak https.
    explicit LoopbackServer(Handler handler, const std::string& tlsFolder = {});
    ~LoopbackServer();

    int port() const { return port_; }
    std::string url(const std::string& path) const;
    const std::string& caFile() const { return tls_.certPemPath; }

    // True once a handler's Connection::WaitForPeerClose saw the client go away.
    bool WaitForPeerGone(int timeoutMs);
    // True once `count` requests have reached the handler (it may still be running).
    bool WaitForRequests(int count, int timeoutMs);
    // Wakes handlers blocked in WaitStop (the server is stopping or the test is done).
    bool stopping() const { return stop_; }

    struct Connection {
        LoopbackServer* server;
        int fd;
        void* ssl;  // SSL* when TLS
        bool Send(const std::string& bytes);
        // Blocks until the client closes the connection or the server stops.
        void WaitForPeerClose();
        // Sleeps up to ms, returning early when the server stops.
        void Pause(int ms);
        void Respond(int status, const std::string& reason, const std::string& body,
                     const std::string& extraHeaders = {});
    };

private:
    void AcceptLoop();
    void Serve(int fd);

    Handler handler_;
    Tls tls_;
    void* sslContext_ = nullptr;  // SSL_CTX*
    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread acceptThread_;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<std::thread> workers_;
    bool peerGone_ = false;
    int requests_ = 0;
};
