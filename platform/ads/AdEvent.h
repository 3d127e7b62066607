#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Debug.h"
#include "engine/core/ThreadAnnotations.h"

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
        MutexLock lock(mutex_);
        const Token token = nextToken_++;
        handlers_.emplace_back(token, std::move(handler));
        return token;
    }
    AdEvent& operator+=(Handler handler) {
        Subscribe(std::move(handler));
        return *this;
    }
    void Unsubscribe(Token token) {
        MutexLock lock(mutex_);
        std::erase_if(handlers_, [token](const auto& entry) { return entry.first == token; });
    }
    void Clear() {
        MutexLock lock(mutex_);
        handlers_.clear();
    }
    [[nodiscard]] bool Empty() const {
        MutexLock lock(mutex_);
        return handlers_.empty();
    }

    void Raise(Args... args) const {
        std::vector<std::pair<Token, Handler>> snapshot;
        {
            MutexLock lock(mutex_);
            snapshot = handlers_;
        }
        for (const auto& entry : snapshot) {
            try {
                entry.second(args...);
            } catch (const std::exception& e) {
                Debug::LogError("[ads] an ad event handler threw: {}", std::string(e.what()));
            } catch (...) {
                Debug::LogError("[ads] an ad event handler threw a non-standard exception");
            }
        }
    }

private:
    mutable Mutex mutex_;
    std::vector<std::pair<Token, Handler>> handlers_ GUARDED_BY(mutex_);
    Token nextToken_ GUARDED_BY(mutex_) = 1;
};

}  // namespace SandboxAds
