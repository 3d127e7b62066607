#pragma once

#include <cstdint>

#include "eventbus/ExecuteType.h"
#include "eventbus/Subscriber.h"

// Declaration of a main-thread handler: the event is queued and delivered later on the main
// thread, in the frame step (UPDATE) or the physics step (FIXEDUPDATE). Same priority clamp as
// Subscriber. An execute type outside the two known values registers nothing.
class SubscriberMain {
public:
    constexpr SubscriberMain() = default;
    constexpr explicit SubscriberMain(std::int32_t priority, ExecuteType executeType = ExecuteType::UPDATE)
        : callbackExecuteType_(executeType) {
        SetCallbackPriority(priority);
    }

    constexpr std::int32_t CallbackPriority() const { return callbackPriority_; }
    constexpr void SetCallbackPriority(std::int32_t value) { callbackPriority_ = Subscriber::Clamp(value); }

    constexpr ExecuteType CallbackExecuteType() const { return callbackExecuteType_; }
    constexpr void SetCallbackExecuteType(ExecuteType value) { callbackExecuteType_ = value; }

private:
    std::int32_t callbackPriority_ = 0;
    ExecuteType callbackExecuteType_ = ExecuteType::UPDATE;
};
