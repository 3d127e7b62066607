/*
 * Stores handlers by event type and priority and calls them directly on the thread that posts.
 * There are three tables: one for plain handlers under lockMutex, and two for main handlers, split
 * by execute type, under lockMutexMain. Registration turns descriptors into entries and files them
 * in a table; a post finds the slots for the event's type and walks the occupied priorities
 * upwards. The locks stay held while handlers run, so another thread that registers, unregisters
 * or posts on the same lock waits for the walk to end.
 */
#include "eventbus/EventBus.h"

#include <algorithm>
#include <bit>

EventBus& EventBus::getInstance() {
    // Never destroyed: worker threads and static destructors of subscribers may still reach it
    // while the process ends.
    static EventBus* const defaultInstance = std::make_unique<EventBus>().release();
    return *defaultInstance;
}

// The first lock is released before the second is taken, so the two are not nested here. Plain
// handlers can therefore receive events before the main ones are registered.
void EventBus::registerErased(void* self, const void* id, const std::vector<HandlerDescriptor>& handlers) {
    {
        MutexLock lock(lockMutex);
        for (const EventMethod& method : findEventMethodByAttr(self, id, handlers)) subscribe(method);
    }
    MutexLock lock(lockMutexMain);
    for (const EventMethodMain& method : findEventMethodByAttrMain(self, id, handlers)) subscribeMain(method);
}

void EventBus::unregisterErased(const void* id, std::type_index eventType) {
    MutexLock lock(lockMutex);
    removeEventFromContanier(subDictionary, eventType, id);
}

// The execute type isn't known here, so both main tables are searched; a table without this type
// or id is left as it is.
void EventBus::unregisterMainErased(const void* id, std::type_index eventType) {
    MutexLock lock(lockMutexMain);
    removeEventFromContanier(subDictionaryMainUd, eventType, id);
    removeEventFromContanier(subDictionaryMainFUd, eventType, id);
}

// Goes through every event type in all three tables, so it costs more than the removals for a
// single type.
void EventBus::unregisterEverythingErased(const void* id) {
    auto typesOf = [](const auto& table) {
        std::vector<std::type_index> types;
        for (const auto& entry : table) types.push_back(entry.first);
        return types;
    };
    {
        MutexLock lock(lockMutex);
        for (std::type_index type : typesOf(subDictionary)) removeEventFromContanier(subDictionary, type, id);
    }
    MutexLock lock(lockMutexMain);
    for (std::type_index type : typesOf(subDictionaryMainUd)) removeEventFromContanier(subDictionaryMainUd, type, id);
    for (std::type_index type : typesOf(subDictionaryMainFUd)) removeEventFromContanier(subDictionaryMainFUd, type, id);
}

void EventBus::post(const PostedEvent& eventIns) {
    MutexLock lock(lockMutex);
    runEventCallback(subDictionary, eventIns);
}

void EventBus::postMainUd(const PostedEvent& eventIns) {
    MutexLock lock(lockMutexMain);
    runEventCallback(subDictionaryMainUd, eventIns);
}

void EventBus::postMainFUd(const PostedEvent& eventIns) {
    MutexLock lock(lockMutexMain);
    runEventCallback(subDictionaryMainFUd, eventIns);
}

std::vector<EventBus::EventMethod> EventBus::findEventMethodByAttr(void* self, const void* id,
                                                                   const std::vector<HandlerDescriptor>& handlers) {
    std::vector<EventMethod> methods;
    for (const HandlerDescriptor& d : handlers) {
        if (!d.plain) continue;
        // The entry keeps a pointer to the descriptor, not a copy, so the handlers vector must
        // stay alive and unmoved as long as the registration. self is what the handler is called
        // on, while id is what duplicate checks and removal compare.
        methods.push_back(EventMethod{d.eventType, self, id, d.methodName, d.plain->CallbackPriority(), &d});
    }
    return methods;
}

std::vector<EventBus::EventMethodMain> EventBus::findEventMethodByAttrMain(
    void* self, const void* id, const std::vector<HandlerDescriptor>& handlers) {
    std::vector<EventMethodMain> methods;
    for (const HandlerDescriptor& d : handlers) {
        // The plain and main parts are tested separately, so a descriptor with both yields an
        // entry for each.
        if (!d.main) continue;
        EventMethodMain method;
        static_cast<EventMethod&>(method) = EventMethod{d.eventType, self, id, d.methodName, d.main->CallbackPriority(),
                                                        &d};
        method.executeType = d.main->CallbackExecuteType();
        methods.push_back(method);
    }
    return methods;
}

void EventBus::subscribe(const EventMethod& method) { addSubcriberToContainer(subDictionary, method); }

void EventBus::subscribeMain(const EventMethodMain& method) {
    switch (method.executeType) {
        case ExecuteType::UPDATE: addSubcriberToContainer(subDictionaryMainUd, method); break;
        case ExecuteType::FIXEDUPDATE: addSubcriberToContainer(subDictionaryMainFUd, method); break;
        default: break;  // an unknown execute type registers nothing
    }
}

// Finds the first set bit at or after from by skipping whole empty words. For from = 70 it starts
// in word 1 and masks off bits 0 to 5; if bit 9 is the lowest one left, the result is 64 + 9 = 73.
// With no bit left it returns kPrioritySlots, which ends the loop in runEventCallback.
template <class Entry>
int EventBus::Slots<Entry>::NextOccupied(int from) const {
    for (int word = from / 64; word < static_cast<int>(occupied.size()); ++word) {
        std::uint64_t bits = occupied[static_cast<std::size_t>(word)];
        if (word == from / 64) bits &= ~std::uint64_t{0} << (from % 64);
        if (bits != 0) return word * 64 + std::countr_zero(bits);
    }
    return kPrioritySlots;
}

template <class Entry>
void EventBus::addSubcriberToContainer(Table<Entry>& table, const Entry& method) {
    std::unique_ptr<Slots<Entry>>& slots = table[method.eventType];
    if (!slots) slots = std::make_unique<Slots<Entry>>();
    // The clamped value is both the index into lists and the bit number in occupied, so it must
    // stay within the slots.
    const int priority = Subscriber::Clamp(method.executePriority);
    std::unique_ptr<std::vector<Entry>>& list = slots->lists[static_cast<std::size_t>(priority)];
    if (!list) {
        list = std::make_unique<std::vector<Entry>>();
        // List and bit are set together, so a set bit means the list exists. Priority 70 sets bit
        // 6 of word 1.
        slots->occupied[static_cast<std::size_t>(priority / 64)] |= std::uint64_t{1} << (priority % 64);
    }
    // Registering the same method of the same subscriber again is ignored, so one post doesn't
    // call it twice. Only the list of this priority is compared.
    for (const Entry& existing : *list) {
        if (existing.eventMethodName == method.eventMethodName && existing.eventType == method.eventType &&
            existing.subscriberId == method.subscriberId) {
            return;
        }
    }
    list->push_back(method);
}

template <class Entry>
void EventBus::removeEventFromContanier(Table<Entry>& table, std::type_index eventType, const void* id) {
    auto found = table.find(eventType);
    if (found == table.end()) return;
    for (std::unique_ptr<std::vector<Entry>>& list : found->second->lists) {
        if (!list) continue;
        // An emptied list stays allocated and its occupied bit stays set. A walk that holds a
        // pointer to the list can thus go on, and later posts simply find nothing to call in it.
        std::erase_if(*list, [id](const Entry& entry) { return entry.subscriberId == id; });
    }
}

template <class Entry>
void EventBus::runEventCallback(const Table<Entry>& table, const PostedEvent& eventIns) {
    auto found = table.find(eventIns.Type());  // exact run-time type only
    if (found == table.end()) return;
    // References into the map stay valid when a handler adds an event type (node-based map);
    // each slot and each list length is re-read at every step, so changes made by a handler on
    // this thread take effect in the ongoing walk.
    const Slots<Entry>& slots = *found->second;
    const void* object = eventIns.Object();
    // Lower numbers run first, and equal priorities run in the order of registration. If a handler
    // at 10 registers one at 20 for the same type, this walk still reaches it; one at 5 waits for
    // the next post.
    for (int priority = slots.NextOccupied(0); priority < kPrioritySlots; priority = slots.NextOccupied(priority + 1)) {
        // No null check is needed, because NextOccupied returns only slots whose list was created.
        const std::vector<Entry>* list = slots.lists[static_cast<std::size_t>(priority)].get();
        for (std::size_t i = 0; i < list->size(); ++i) {
            // Copy what the call needs: the handler may grow the list and move its elements.
            void* subscriber = (*list)[i].subscriber;
            const HandlerDescriptor* handler = (*list)[i].handler;
            handler->invoke(subscriber, object);
        }
    }
}
