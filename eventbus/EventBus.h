#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/ThreadAnnotations.h"
#include "eventbus/EventMethod.h"
#include "eventbus/ExecuteType.h"
#include "eventbus/HandlerTable.h"
#include "eventbus/PostedEvent.h"

// The handler tables of the in-process event bus and their dispatch. Three tables (plain,
// main-thread UPDATE, main-thread FIXEDUPDATE) map an event type to 100 priority slots; each slot
// keeps its handlers in registration order. Slots and lists are created on first use and never
// removed, only emptied.
//
// Threads: any thread may register, unregister and post. `lockMutex` guards the plain table,
// `lockMutexMain` both main-thread tables; both are re-entrant, so a handler may post, register or
// unregister on its own thread, and such a change affects the ongoing walk at once. The bus never
// holds both locks itself. Handlers run with their table's lock held.
//
// Lifetime: the bus refers to subscribers, it does not own them. A subscriber must unregister
// (unregisterEverything is the simple way) before it is destroyed.
class EventBus {
public:
    using EventMethod = ::EventMethod;
    using EventMethodMain = ::EventMethodMain;
    static constexpr int kPrioritySlots = 100;

    EventBus() = default;
    EventBus(const EventBus&) = delete;
    EventBus& operator=(const EventBus&) = delete;

    // The shared bus, created on first call; lives until the process ends.
    static EventBus& getInstance();

    // Informational only.
    const std::string tag = "GameEventBus";

    // Adds every handler that T's handler table declares (C++ reserves the word `register`).
    // Registering the same subscriber again changes nothing.
    template <class T>
    void registerSubscriber(T& subscriber) {
        using Table = std::remove_cvref_t<decltype(T::Handlers())>;
        using Owner = typename Table::Class;
        static_assert(std::is_base_of_v<Owner, T>, "T::Handlers() must describe T or one of its bases");
        Owner* self = &subscriber;
        registerErased(static_cast<void*>(self), SubscriberId(subscriber), T::Handlers().Descriptors());
    }

    // Removes the subscriber's plain handlers for eventType; its other types stay registered.
    template <class T>
    void unregister(const T& subscriber, std::type_index eventType) {
        unregisterErased(SubscriberId(subscriber), eventType);
    }
    // Removes the subscriber's main-thread handlers (both execute types) for eventType.
    template <class T>
    void unregisterMain(const T& subscriber, std::type_index eventType) {
        unregisterMainErased(SubscriberId(subscriber), eventType);
    }
    // Removes every handler of the subscriber from all three tables, for every event type.
    template <class T>
    void unregisterEverything(const T& subscriber) {
        unregisterEverythingErased(SubscriberId(subscriber));
    }

    // Dispatch over the plain table, on the calling thread, before returning.
    void post(const PostedEvent& eventIns);
    template <class E>
    void post(const E& eventIns) {
        post(PostedEvent::Borrow(eventIns));
    }
    // Dispatch over the UPDATE and FIXEDUPDATE tables (callers: the main-thread pump).
    void postMainUd(const PostedEvent& eventIns);
    void postMainFUd(const PostedEvent& eventIns);

    // The identity under which a subscriber is registered: its most-derived address.
    template <class T>
    static const void* SubscriberId(const T& subscriber) {
        if constexpr (std::is_polymorphic_v<T>) {
            return dynamic_cast<const void*>(&subscriber);
        } else {
            return &subscriber;
        }
    }

private:
    // The 100 priority slots of one event type; `occupied` marks the slots that have a list, so
    // a dispatch visits only those (bit p of word p / 64 for priority p).
    template <class Entry>
    struct Slots {
        std::array<std::unique_ptr<std::vector<Entry>>, kPrioritySlots> lists;
        std::array<std::uint64_t, 2> occupied{};
        // The first priority >= from that has a list, or kPrioritySlots.
        int NextOccupied(int from) const;
    };
    template <class Entry>
    using Table = std::unordered_map<std::type_index, std::unique_ptr<Slots<Entry>>>;

    void registerErased(void* self, const void* id, const std::vector<HandlerDescriptor>& handlers);
    void unregisterErased(const void* id, std::type_index eventType);
    void unregisterMainErased(const void* id, std::type_index eventType);
    void unregisterEverythingErased(const void* id);

    static std::vector<EventMethod> findEventMethodByAttr(void* self, const void* id,
                                                          const std::vector<HandlerDescriptor>& handlers);
    static std::vector<EventMethodMain> findEventMethodByAttrMain(void* self, const void* id,
                                                                  const std::vector<HandlerDescriptor>& handlers);
    void subscribe(const EventMethod& method) REQUIRES(lockMutex);
    void subscribeMain(const EventMethodMain& method) REQUIRES(lockMutexMain);

    template <class Entry>
    static void addSubcriberToContainer(Table<Entry>& table, const Entry& method);
    template <class Entry>
    static void removeEventFromContanier(Table<Entry>& table, std::type_index eventType, const void* id);
    template <class Entry>
    static void runEventCallback(const Table<Entry>& table, const PostedEvent& eventIns);

    RecursiveMutex lockMutex;
    RecursiveMutex lockMutexMain;
    Table<EventMethod> subDictionary GUARDED_BY(lockMutex);
    Table<EventMethodMain> subDictionaryMainUd GUARDED_BY(lockMutexMain);
    Table<EventMethodMain> subDictionaryMainFUd GUARDED_BY(lockMutexMain);
};
