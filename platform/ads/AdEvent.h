#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

#include <spdlog/spdlog.h>

namespace SandboxAds {

// A multicast event of an ad object, raised by the sandbox network.
//
// Threads: subscribers usually attach on the main thread while the network raises from its own
// thread (threaded mode) or from Sandbox::Step (stepped mode). The handler list is guarded by
// mutex_; Raise copies the list under the lock and calls the handlers outside it, so a handler may
// subscribe, unsubscribe or destroy the ad without deadlocking. A handler that throws is logged and
// the remaining handlers still run: one faulty subscriber must not take down the SDK thread.
template <typename... Args>
class AdEvent {
public:
    using Handler = std::function<void(Args...)>;
    using Token = std::uint64_t;

    Token Subscribe(Handler handler) {
        std::lock_guard lock(mutex_);
        const Token token = nextToken_++;
        handlers_.emplace_back(token, std::move(handler));
        return token;
    }
    AdEvent& operator+=(Handler handler) {
        Subscribe(std::move(handler));
        return *this;
    }
    void Unsubscribe(Token token) {
        std::lock_guard lock(mutex_);
        std::erase_if(handlers_, [token](const auto& entry) { return entry.first == token; });
    }
    void Clear() {
        std::lock_guard lock(mutex_);
        handlers_.clear();
    }
    [[nodiscard]] bool Empty() const {
        std::lock_guard lock(mutex_);
        return handlers_.empty();
    }

    void Raise(Args... args) const {
        std::vector<std::pair<Token, Handler>> snapshot;
        {
            std::lock_guard lock(mutex_);
            snapshot = handlers_;
        }
        for (const auto& entry : snapshot) {
            try {
                entry.second(args...);
            } catch (const std::exception& e) {
                spdlog::error("[ads] an ad event handler threw: {}", e.what());
            } catch (...) {
                spdlog::error("[ads] an ad event handler threw a non-standard exception");
            }
        }
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::pair<Token, Handler>> handlers_;
    Token nextToken_ = 1;
};

}  // namespace SandboxAds
