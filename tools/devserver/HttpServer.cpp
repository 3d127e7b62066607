/*
 * Serves one HTTP request per connection on loopback sockets. Start binds and launches the accept
 * thread; AcceptLoop gives each connection a Worker thread running Serve, which reads and parses
 * the head, calls the handler and sends the answer through SendAll or SendFile. The waits here are
 * short polls with a look at the atomic stop_ between them, which is how Stop gets the threads to
 * end. workers_ is touched only under mutex_, while the joins happen outside that lock. Serve owns
 * its descriptor and closes it.
 */
#include "tools/devserver/HttpServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <iterator>

namespace devserver {
namespace {

// Serve tests this before looking for the blank line, so the buffer can overshoot by at most one
// 4096-byte read, and a head that overshoots is refused even if complete.
constexpr std::size_t kMaxHead = 16 * 1024;
constexpr std::size_t kFileChunk = 64 * 1024;
constexpr int kPollSliceMs = 100;  // how often a waiting connection looks at the stop flag

const char* Reason(int status) {
    switch (status) {
        case 200: return "OK";
        case 400: return "Bad Request";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 405: return "Method Not Allowed";
        case 431: return "Request Header Fields Too Large";
        case 500: return "Internal Server Error";
        case 503: return "Service Unavailable";
        default: return "Status";
    }
}

// A refusal on a connection that gets no thread: one non-blocking try, then closed.
void Refuse(int fd) {
    // Content-Length 5 is the four letters of busy plus the line break; change the text and the
    // number together.
    static constexpr std::string_view kBusy =
        "HTTP/1.1 503 Service Unavailable\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: 5\r\n"
        "Connection: close\r\n\r\nbusy\n";
    (void)::send(fd, kBusy.data(), kBusy.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    ::close(fd);
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

HttpServer::HttpServer(Handler handler) : HttpServer(std::move(handler), Limits{}) {}

HttpServer::HttpServer(Handler handler, Limits limits) : handler_(std::move(handler)), limits_(limits) {}

HttpServer::~HttpServer() { Stop(); }

bool HttpServer::Start(std::uint16_t port, std::string* error) {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) {
        if (error) *error = std::string("socket: ") + std::strerror(errno);
        return false;
    }
    // Lets a restarted server bind the same port while old connections still sit in TIME_WAIT.
    const int yes = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);  // never reachable from other machines
    addr.sin_port = htons(port);
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listenFd_, 64) != 0) {
        // The message is built before close(), which could overwrite errno.
        if (error) *error = "cannot listen on 127.0.0.1:" + std::to_string(port) + ": " + std::strerror(errno);
        ::close(listenFd_);
        listenFd_ = -1;
        return false;
    }
    // With port 0 the kernel picks the port, so the bound address is read back for port() to
    // report.
    socklen_t len = sizeof addr;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    // Must be cleared before the thread starts: after an earlier Stop the flag is still true and
    // AcceptLoop would return at once.
    stop_ = false;
    acceptThread_ = std::thread([this] { AcceptLoop(); });
    return true;
}

// The order matters. The accept thread is joined first, so no Worker can be added after the swap;
// the workers are joined without mutex_, so a handler that asks for KeptThreads can still finish;
// the listening socket is closed last, when nothing polls it. A running handler is waited for, not
// interrupted.
void HttpServer::Stop() {
    if (stop_.exchange(true)) return;
    if (acceptThread_.joinable()) acceptThread_.join();
    std::vector<Worker> workers;
    {
        std::lock_guard lock(mutex_);
        workers.swap(workers_);
    }
    for (Worker& w : workers) w.thread.join();
    if (listenFd_ >= 0) ::close(listenFd_);
    listenFd_ = -1;
}

void HttpServer::AcceptLoop() {
    while (!stop_) {
        pollfd p{listenFd_, POLLIN, 0};
        // The 50 ms limit bounds how late an idle server notices a stop. Reaping comes before
        // accept so that freed slots count in the limit check below.
        const int ready = ::poll(&p, 1, 50);
        ReapFinished();
        if (ready <= 0) continue;
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        std::lock_guard lock(mutex_);
        if (workers_.size() >= limits_.maxConnections) {
            Refuse(fd);
            continue;
        }
        // Shared by the thread and its Worker record: an atomic cannot move, while the record does
        // when workers_ grows or ReapFinished takes it out.
        auto done = std::make_shared<std::atomic<bool>>(false);
        try {
            workers_.push_back({std::thread([this, fd, done] {
                                    Serve(fd);
                                    done->store(true, std::memory_order_release);
                                }),
                                done});
        } catch (const std::exception&) {
            // No thread to be had (or no memory for its record): this client is told so.
            Refuse(fd);
        }
    }
}

// Takes finished workers out under the lock, then joins them. With A running, B done and C
// running, the list becomes A, C and only B is joined.
void HttpServer::ReapFinished() {
    std::vector<Worker> finished;
    {
        std::lock_guard lock(mutex_);
        auto split = std::stable_partition(workers_.begin(), workers_.end(),
                                           [](const Worker& w) { return !w.done->load(std::memory_order_acquire); });
        std::move(split, workers_.end(), std::back_inserter(finished));
        workers_.erase(split, workers_.end());
    }
    // Outside the lock: each has passed its last statement, so the join returns at once.
    for (Worker& w : finished) w.thread.join();
}

std::size_t HttpServer::KeptThreads() const {
    std::lock_guard lock(mutex_);
    return workers_.size();
}

bool HttpServer::PercentDecode(const std::string& in, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '%') {
            out += in[i];
            continue;
        }
        // Two characters must follow the percent sign: "%41" has i + 2 = 2 below size 3 and gives
        // 4 * 16 + 1 = 65, 'A', while "%4" fails.
        if (i + 2 >= in.size()) return false;
        const int hi = HexValue(in[i + 1]), lo = HexValue(in[i + 2]);
        if (hi < 0 || lo < 0 || (hi == 0 && lo == 0)) return false;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return true;
}

HttpRequest HttpServer::ParseHead(const std::string& head) {
    return ParseRequestLine(head.substr(0, head.find("\r\n")));
}

// The deadline limits a stall, not the whole transfer: each send that moves bytes renews it.
// Non-blocking sends and short polls keep stop_ in view, and MSG_NOSIGNAL turns a closed peer into
// an error instead of a SIGPIPE that would end the process.
bool HttpServer::SendAll(int fd, std::string_view bytes) {
    auto deadline = std::chrono::steady_clock::now() + limits_.sendTimeout;
    std::size_t done = 0;
    while (done < bytes.size()) {
        if (stop_) return false;
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            deadline = std::chrono::steady_clock::now() + limits_.sendTimeout;  // progress: a fresh time-out
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return false;
        if (std::chrono::steady_clock::now() >= deadline) return false;  // the client takes nothing
        pollfd p{fd, POLLOUT, 0};
        ::poll(&p, 1, kPollSliceMs);
    }
    return true;
}

bool HttpServer::SendFile(int fd, const std::filesystem::path& file, std::uint64_t size) {
    // O_NONBLOCK keeps open() from hanging if the path has become a FIFO since Serve looked at it.
    const int in = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (in < 0) return false;
    std::string chunk(kFileChunk, '\0');
    // Counts down from the promised Content-Length, so a file that has grown since stat() is cut
    // at that size.
    std::uint64_t left = size;
    bool ok = true;
    while (ok && left > 0) {
        const ssize_t n = ::read(in, chunk.data(),
                                 static_cast<std::size_t>(std::min<std::uint64_t>(left, chunk.size())));
        if (n < 0 && errno == EINTR) continue;
        // A file that shrank while being sent: the promised length cannot be kept, so the
        // connection ends early and the client sees a short body.
        ok = n > 0 && SendAll(fd, std::string_view(chunk.data(), static_cast<std::size_t>(n)));
        if (ok) left -= static_cast<std::uint64_t>(n);
    }
    ::close(in);
    return ok;
}

HttpRequest HttpServer::ParseRequestLine(const std::string& line) {
    HttpRequest request;
    const std::size_t a = line.find(' ');
    const std::size_t b = a == std::string::npos ? a : line.find(' ', a + 1);
    // Fewer than two spaces leaves method and target empty, which Serve answers with 400.
    if (b == std::string::npos) return request;
    request.method = line.substr(0, a);
    request.target = line.substr(a + 1, b - a - 1);
    // A target is visible ASCII; raw control bytes (a NUL among them) make it no path at all.
    const bool visible = std::all_of(request.target.begin(), request.target.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte > 0x20 && byte != 0x7f;
    });
    const std::size_t q = request.target.find('?');
    // Cleared because a failed decode leaves the first part of the path behind. Without a '?', q
    // is npos and substr takes the whole target.
    if (!visible || !PercentDecode(request.target.substr(0, q), request.path)) request.path.clear();
    if (q == std::string::npos) return request;
    std::string query = request.target.substr(q + 1);
    std::size_t start = 0;
    // "a=1&b" gives a = "1" and b = "". A trailing '&' leaves start equal to the size and yields
    // one empty pair, which is skipped; a bad escape drops just its own pair.
    while (start <= query.size()) {
        std::size_t end = query.find('&', start);
        if (end == std::string::npos) end = query.size();
        const std::string pair = query.substr(start, end - start);
        const std::size_t eq = pair.find('=');
        std::string key, value;
        if (!pair.empty() && PercentDecode(pair.substr(0, eq), key) &&
            PercentDecode(eq == std::string::npos ? std::string() : pair.substr(eq + 1), value)) {
            request.query[key] = value;
        }
        start = end + 1;
    }
    return request;
}

void HttpServer::Serve(int fd) {
    std::string head;
    char buffer[4096];
    // One deadline for the whole head, not per read, so a client that sends a byte now and then
    // cannot stretch this phase beyond headTimeout.
    const auto deadline = std::chrono::steady_clock::now() + limits_.headTimeout;
    bool complete = false;
    while (!stop_ && head.size() <= kMaxHead) {
        if ((complete = head.find("\r\n\r\n") != std::string::npos)) break;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                                std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), kPollSliceMs))) <= 0) continue;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        head.append(buffer, static_cast<std::size_t>(n));
    }
    HttpResponse response;
    bool head_only = false;
    if (!complete) {
        response = {head.size() > kMaxHead ? 431 : 400, "text/plain; charset=utf-8", "incomplete request\n"};
    } else {
        const HttpRequest request = ParseHead(head);
        if (request.method.empty() || request.target.empty() || request.target[0] != '/') {
            response = {400, "text/plain; charset=utf-8", "malformed request line\n"};
        } else if (request.method != "GET" && request.method != "HEAD") {
            response = {405, "text/plain; charset=utf-8", "only GET and HEAD\n"};
        } else {
            head_only = request.method == "HEAD";
            try {
                response = handler_(request);
            } catch (const std::exception& e) {
                response = {500, "text/plain; charset=utf-8", std::string(e.what()) + "\n"};
            }
        }
    }
    // Worked out for HEAD as well, so its headers match those of a GET.
    std::uint64_t length = response.body.size();
    if (!response.file.empty()) {
        struct stat st {};
        if (::stat(response.file.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            length = static_cast<std::uint64_t>(st.st_size);
        } else {
            // Replacing the whole response also empties file, so the code below sends the 404 text
            // as an ordinary body.
            response = {404, "text/plain; charset=utf-8", "not found\n"};
            length = response.body.size();
        }
    }
    std::string out = "HTTP/1.1 " + std::to_string(response.status) + " " + Reason(response.status) +
                      "\r\nContent-Type: " + response.contentType + "\r\nContent-Length: " + std::to_string(length) +
                      "\r\nConnection: close\r\n\r\n";
    if (!head_only && response.file.empty()) out += response.body;
    if (SendAll(fd, out) && !head_only && !response.file.empty()) SendFile(fd, response.file, length);
    ::shutdown(fd, SHUT_WR);
    ::close(fd);
}

}  // namespace devserver
