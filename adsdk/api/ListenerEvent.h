#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace VelomarkAds {

// A multicast event of the ad lifecycle listeners: a list of handlers taking (sender, argument).
//
// Threads: any thread may subscribe, unsubscribe or raise. The handler list is an immutable
// vector behind an atomic shared pointer; Subscribe and Unsubscribe build a new vector and swap
// it in with a compare-and-swap loop, so a raise works on the list as it was when it began and
// never blocks a subscriber. Handlers run on the raising thread, outside any lock.
template <class Sender, class Args>
class ListenerEvent {
public:
    using Handler = std::function<void(const Sender& sender, const Args& args)>;
    using Token = std::uint64_t;
    using HandlerList = std::vector<std::pair<Token, Handler>>;

    ListenerEvent() : mHandlers(std::make_shared<const HandlerList>()) {}
    ListenerEvent(const ListenerEvent&) = delete;
    ListenerEvent& operator=(const ListenerEvent&) = delete;

    // Returns the token that Unsubscribe takes. An empty handler is not added (token 0).
    Token Subscribe(Handler handler) {
        if (!handler) return 0;
        const Token token = mNextToken.fetch_add(1, std::memory_order_relaxed);
        auto entry = std::make_pair(token, std::move(handler));
        std::shared_ptr<const HandlerList> current = mHandlers.load();
        std::shared_ptr<const HandlerList> next;
        do {
            auto copy = std::make_shared<HandlerList>(*current);
            copy->push_back(entry);
            next = std::move(copy);
        } while (!mHandlers.compare_exchange_weak(current, next));
        return token;
    }
    ListenerEvent& operator+=(Handler handler) {
        Subscribe(std::move(handler));
        return *this;
    }

    // Removes the handler of `token`; unknown tokens are ignored.
    void Unsubscribe(Token token) {
        std::shared_ptr<const HandlerList> current = mHandlers.load();
        std::shared_ptr<const HandlerList> next;
        do {
            auto copy = std::make_shared<HandlerList>(*current);
            std::erase_if(*copy, [token](const auto& e) { return e.first == token; });
            if (copy->size() == current->size()) return;
            next = std::move(copy);
        } while (!mHandlers.compare_exchange_weak(current, next));
    }

    // The list as it is now; callers that must build an argument only when someone listens take
    // the snapshot first and raise on it.
    [[nodiscard]] std::shared_ptr<const HandlerList> Snapshot() const { return mHandlers.load(); }
    [[nodiscard]] bool Empty() const { return mHandlers.load()->empty(); }

    // Calls every handler of `handlers` in subscription order. A handler that throws ends the
    // raise; the caller decides how failures are reported.
    static void Raise(const HandlerList& handlers, const Sender& sender, const Args& args) {
        for (const auto& entry : handlers) entry.second(sender, args);
    }
    void Raise(const Sender& sender, const Args& args) const { Raise(*Snapshot(), sender, args); }

private:
    std::atomic<std::shared_ptr<const HandlerList>> mHandlers;
    std::atomic<Token> mNextToken{1};
};

}  // namespace VelomarkAds
