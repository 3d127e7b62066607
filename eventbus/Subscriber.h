#pragma once

#include <cstdint>

// Declaration of a plain handler: called at once, on the thread that posts the event.
// Priorities run 0 (first) to 99 (last); the setter clamps anything outside that range.
class Subscriber {
public:
    static constexpr std::int32_t kMinPriority = 0;
    static constexpr std::int32_t kMaxPriority = 99;

    constexpr Subscriber() = default;
    constexpr explicit Subscriber(std::int32_t priority) { SetCallbackPriority(priority); }

    constexpr std::int32_t CallbackPriority() const { return callbackPriority_; }
    constexpr void SetCallbackPriority(std::int32_t value) { callbackPriority_ = Clamp(value); }

    static constexpr std::int32_t Clamp(std::int32_t value) {
        return value <= kMinPriority ? kMinPriority : (value >= kMaxPriority ? kMaxPriority : value);
    }

private:
    std::int32_t callbackPriority_ = 0;
};
