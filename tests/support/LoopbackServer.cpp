/*
 * Runs a small HTTP or HTTPS server on a loopback port that the kernel picks. The constructor
 * optionally makes the TLS context, binds, listens and starts the accept thread; that thread polls
 * and hands each accepted socket to a worker, which reads the request head, counts it, calls the
 * handler and closes the socket. Workers and waiting tests share stop_, requests_ and peerGone_,
 * with mutex_ and cv_ carrying the wake-ups. The destructor raises stop_ and joins the threads, so
 * a handler has to return for it to finish.
 */
#include "tests/support/LoopbackServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>

namespace {

// Takes `value` in OpenSSL's configuration syntax. The certificate is passed as both issuer and
// subject because it signs itself. X509_add_ext stores a copy, so the local extension is freed
// here.
void AddExtension(X509* cert, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (ext == nullptr) throw std::runtime_error("cannot make certificate extension");
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

// A fresh P-256 key and a self-signed certificate for 127.0.0.1 and localhost, valid one hour.
SSL_CTX* MakeTlsContext(const std::string& folder, LoopbackServer::Tls& tls) {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* cert = X509_new();
    // Version numbers count from zero, so 2 means X.509 v3, the version that allows extensions.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), static_cast<long>(std::time(nullptr)));
    // Starting a minute in the past tolerates small clock differences.
    X509_gmtime_adj(X509_getm_notBefore(cert), -60);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("localhost"), -1, -1,
                               0);
    X509_set_issuer_name(cert, name);
    AddExtension(cert, NID_basic_constraints, "critical,CA:TRUE");
    // url() addresses the server by number, so a client checking the host needs the IP entry; the
    // DNS name alone would not match.
    AddExtension(cert, NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1");
    // The signature covers the fields set above, so signing comes after them.
    X509_sign(cert, key, EVP_sha256());

    tls.certPemPath = folder + "/cert.pem";
    tls.keyPemPath = folder + "/key.pem";
    FILE* certFile = std::fopen(tls.certPemPath.c_str(), "w");
    FILE* keyFile = std::fopen(tls.keyPemPath.c_str(), "w");
    if (certFile == nullptr || keyFile == nullptr) throw std::runtime_error("cannot write PEM files");
    PEM_write_X509(certFile, cert);
    PEM_write_PrivateKey(keyFile, key, nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(certFile);
    std::fclose(keyFile);

    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    SSL_CTX_use_certificate(ctx, cert);
    SSL_CTX_use_PrivateKey(ctx, key);
    // The context holds its own references to the certificate and key, so these two are released.
    X509_free(cert);
    EVP_PKEY_free(key);
    return ctx;
}

}  // namespace

LoopbackServer::LoopbackServer(Handler handler, const std::string& tlsFolder) : handler_(std::move(handler)) {
    if (!tlsFolder.empty()) sslContext_ = MakeTlsContext(tlsFolder, tls_);
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 asks the kernel for a free port; getsockname below reads back which one it chose.
    address.sin_port = 0;
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listenFd_, 16) != 0) {
        throw std::runtime_error("cannot listen on 127.0.0.1");
    }
    socklen_t length = sizeof address;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    // Started last, because the loop uses listenFd_ and its workers use sslContext_ and handler_.
    acceptThread_ = std::thread([this] { AcceptLoop(); });
}

LoopbackServer::~LoopbackServer() {
    {
        // Setting the flag under the mutex keeps Pause from missing the wake-up between testing
        // stop_ and going to sleep.
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    cv_.notify_all();
    // The accept thread appends to workers_, so it must end before that vector is walked.
    acceptThread_.join();
    for (auto& worker : workers_) worker.join();
    ::close(listenFd_);
    if (sslContext_ != nullptr) SSL_CTX_free(static_cast<SSL_CTX*>(sslContext_));
}

std::string LoopbackServer::url(const std::string& path) const {
    return std::string(sslContext_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + path;
}

bool LoopbackServer::WaitForPeerGone(int timeoutMs) {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return peerGone_; });
}

bool LoopbackServer::WaitForRequests(int count, int timeoutMs) {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return requests_ >= count; });
}

void LoopbackServer::AcceptLoop() {
    while (!stop_) {
        pollfd p{listenFd_, POLLIN, 0};
        // The 20 ms limit lets the loop notice stop_ even when no client connects.
        if (::poll(&p, 1, 20) <= 0) continue;
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        std::lock_guard lock(mutex_);
        workers_.emplace_back([this, fd] { Serve(fd); });
    }
}

void LoopbackServer::Serve(int fd) {
    // Only guards against a client that never sends; a starved client on a loaded machine may be slow.
    timeval timeout{30, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    SSL* ssl = nullptr;
    if (sslContext_ != nullptr) {
        ssl = SSL_new(static_cast<SSL_CTX*>(sslContext_));
        SSL_set_fd(ssl, fd);
        if (SSL_accept(ssl) <= 0) {  // e.g. the client refused our certificate
            SSL_free(ssl);
            ::close(fd);
            return;
        }
    }
    std::string request;
    char buffer[4096];
    // Stops at the blank line that ends the headers, at 64 KiB, or when the read ends or fails; a
    // body is not waited for.
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
        const int n = ssl ? SSL_read(ssl, buffer, sizeof buffer)
                          : static_cast<int>(::recv(fd, buffer, sizeof buffer, 0));
        if (n <= 0) break;
        request.append(buffer, static_cast<std::size_t>(n));
    }
    // "GET /path HTTP/1.1"
    const std::size_t start = request.find(' ');
    // For "GET /a HTTP/1.1" start is 3 and end is 6, so the handler gets "/a". Without two spaces
    // end is npos and the handler is skipped.
    const std::size_t end = start == std::string::npos ? start : request.find(' ', start + 1);
    if (end != std::string::npos) {
        {
            std::lock_guard lock(mutex_);
            ++requests_;
        }
        cv_.notify_all();
        Connection conn{this, fd, ssl};
        handler_(conn, request.substr(start + 1, end - start - 1));
    }
    if (ssl != nullptr) {
        SSL_shutdown(ssl);
        SSL_free(ssl);
    }
    ::close(fd);
}

// Loops because one write may take only part of the bytes. MSG_NOSIGNAL makes a vanished
// plain-socket peer a false result instead of a SIGPIPE; empty input returns true without writing.
bool LoopbackServer::Connection::Send(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const int n = ssl ? SSL_write(static_cast<SSL*>(ssl), bytes.data() + done,
                                      static_cast<int>(bytes.size() - done))
                          : static_cast<int>(::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL));
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// `extraHeaders` is pasted in just before the blank line, so each header in it must end with its
// own "\r\n".
void LoopbackServer::Connection::Respond(int status, const std::string& reason, const std::string& body,
                                         const std::string& extraHeaders) {
    Send("HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n" + extraHeaders + "\r\n" + body);
}

void LoopbackServer::Connection::WaitForPeerClose() {
    char byte;
    while (!server->stop_) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0) continue;
        // Peeking tells a close or error (0 or less) from stray data. It looks at the raw socket
        // even under TLS, so a handler should have finished reading by then.
        if (::recv(fd, &byte, 1, MSG_PEEK) <= 0) {
            std::lock_guard lock(server->mutex_);
            server->peerGone_ = true;
            server->cv_.notify_all();
            return;
        }
        ::recv(fd, &byte, 1, 0);  // discard stray bytes
    }
}

void LoopbackServer::Connection::Pause(int ms) {
    std::unique_lock lock(server->mutex_);
    server->cv_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return server->stop_.load(); });
}
