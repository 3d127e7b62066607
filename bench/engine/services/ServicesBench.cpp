// Main-thread cost of the services: a web request must cost the frame only its hand-over, never
// the network's time; a prefs save costs a file write plus two fsyncs.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>

#include "engine/services/Prefs.h"
#include "engine/services/WebRequest.h"

namespace {

// A port that accepts connections (the kernel completes them from the backlog) but never
// answers, so every request stays in flight for as long as the benchmark wants.
class SilentPort {
public:
    SilentPort() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(fd_, 4096);
        socklen_t length = sizeof address;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    ~SilentPort() { ::close(fd_); }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

private:
    int fd_ = -1;
    int port_ = 0;
};

// One frame's work for a request that the server never answers: create, send, pump, drop.
void BM_SendPumpAbortUnanswered(benchmark::State& state) {
    SilentPort port;
    const std::string url = port.url();
    for (auto _ : state) {
        auto request = WebRequest::Get(url);
        request->SetTimeout(20);
        request->SendWebRequest();
        WebRequest::Pump();
        benchmark::DoNotOptimize(request->isDone());
    }
    while (WebRequest::pendingCount() > 0) WebRequest::WaitAndPump(std::chrono::milliseconds(100));
}
BENCHMARK(BM_SendPumpAbortUnanswered);

// Pump with nothing finished: what every frame pays when no request is running.
void BM_PumpIdle(benchmark::State& state) {
    for (auto _ : state) WebRequest::Pump();
}
BENCHMARK(BM_PumpIdle);

// PrefsUtil flushes after most writes, so this is the price of one counter update.
void BM_PrefsSetAndSave(benchmark::State& state) {
    const auto folder = std::filesystem::temp_directory_path() / ("sinkhole-prefs-bench-" + std::to_string(::getpid()));
    PrefsStore store(folder);
    for (int i = 0; i < 40; ++i) store.SetString("key_" + std::to_string(i), "value");
    int n = 0;
    for (auto _ : state) {
        store.SetInt("last_full_show_count", ++n);
        benchmark::DoNotOptimize(store.Save());
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_PrefsSetAndSave)->Unit(benchmark::kMicrosecond);

}  // namespace
