#pragma once

#include <cstddef>
#include <deque>
#include <vector>

// Device vibration. Desktops have no motor: the desktop backend records each request, which is
// what tests and headless runs read. Only the most recent requests are kept (a long soak vibrates
// thousands of times), plus a running total. The "vibration" kit setting switches it off.
// Main thread only.
class Vibration {
public:
    static constexpr std::size_t kKeptRequests = 64;

    // Milliseconds; <= 0 does nothing. Returns true when a vibration was requested.
    bool Vibrate(int milliseconds);

    // The most recent requests since the last Clear (at most kKeptRequests), in milliseconds,
    // oldest first.
    std::vector<int> requests() const { return {requests_.begin(), requests_.end()}; }
    // Every request since the last Clear.
    std::size_t totalRequests() const { return total_; }
    void Clear() {
        requests_.clear();
        total_ = 0;
    }

private:
    std::deque<int> requests_;
    std::size_t total_ = 0;
};
