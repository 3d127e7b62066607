#pragma once

#include <vector>

// Device vibration. Desktops have no motor: the desktop backend records each request (and logs
// it), which is what tests and headless runs read. The "vibration" kit setting switches it off.
// Main thread only.
class Vibration {
public:
    // Milliseconds; <= 0 does nothing. Returns true when a vibration was requested.
    bool Vibrate(int milliseconds);

    // Requests made since the last Clear, in milliseconds, oldest first.
    const std::vector<int>& requests() const { return requests_; }
    void Clear() { requests_.clear(); }

private:
    std::vector<int> requests_;
};
