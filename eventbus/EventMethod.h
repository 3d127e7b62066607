#pragma once

#include <cstdint>
#include <string_view>
#include <typeindex>
#include <typeinfo>

#include "eventbus/ExecuteType.h"

struct HandlerDescriptor;

// One registered plain handler: an entry of the bus's plain table.
struct EventMethod {
    std::type_index eventType = typeid(void);  // the handler's parameter type
    void* subscriber = nullptr;                // the object, as a pointer to the class of its handler table
    const void* subscriberId = nullptr;        // the object's identity (most-derived address): duplicates, removal
    std::string_view eventMethodName;          // points into the subscriber class's static handler table
    std::int32_t executePriority = 0;          // 0..99, lowest runs first
    const HandlerDescriptor* handler = nullptr;
};

// One registered main-thread handler: an entry of the UPDATE or FIXEDUPDATE table.
struct EventMethodMain : EventMethod {
    ExecuteType executeType = ExecuteType::UPDATE;
};
