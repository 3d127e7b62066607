#pragma once

#include <memory>
#include <stdexcept>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <utility>

// An event object together with its exact run-time type. Handlers are matched on that type only:
// an event of a derived class does not reach a handler declared for its base class.
// Owning forms (Share, Copy) keep the object alive while it waits in the main-thread queues;
// Borrow is for synchronous dispatch of an object the caller keeps alive.
class PostedEvent {
public:
    // Shares ownership with the caller, so a handler sees the very object that was posted.
    // Throws std::invalid_argument for a null pointer.
    template <class E>
    static PostedEvent Share(std::shared_ptr<E> event) {
        if (!event) throw std::invalid_argument("PostedEvent: cannot post a null event");
        const void* address = MostDerived(event.get());
        std::type_index type = TypeOf(*event);
        return PostedEvent(std::shared_ptr<const void>(std::move(event), address), type);
    }

    // Posts a copy. The object must be of exactly its static type: copying a derived object
    // through a base reference would cut it down, so that throws std::invalid_argument
    // (post a std::shared_ptr to the derived object instead).
    template <class E>
    static PostedEvent Copy(E&& event) {
        using Value = std::remove_cvref_t<E>;
        if (TypeOf(event) != std::type_index(typeid(Value))) {
            throw std::invalid_argument(
                "PostedEvent: posting a derived event by base reference would slice it; "
                "post a std::shared_ptr instead");
        }
        return Share(std::make_shared<Value>(std::forward<E>(event)));
    }

    // Share for a std::shared_ptr, Copy for any other object, the same PostedEvent for one.
    template <class E>
    static PostedEvent From(E&& event) {
        using Value = std::remove_cvref_t<E>;
        if constexpr (std::is_same_v<Value, PostedEvent>) {
            return event;
        } else if constexpr (IsSharedPtr<Value>::value) {
            return Share(std::forward<E>(event));
        } else {
            return Copy(std::forward<E>(event));
        }
    }

    // Refers to `event` without owning it; valid only while the caller keeps it alive.
    template <class E>
    static PostedEvent Borrow(const E& event) {
        return PostedEvent(std::shared_ptr<const void>(std::shared_ptr<const void>(), MostDerived(&event)),
                           TypeOf(event));
    }

    std::type_index Type() const { return type_; }
    const void* Object() const { return object_.get(); }

    // The object if its exact type is E, otherwise null.
    template <class E>
    const E* As() const {
        return type_ == std::type_index(typeid(E)) ? static_cast<const E*>(object_.get()) : nullptr;
    }

private:
    PostedEvent(std::shared_ptr<const void> object, std::type_index type) : object_(std::move(object)), type_(type) {}

    template <class T>
    struct IsSharedPtr : std::false_type {};
    template <class T>
    struct IsSharedPtr<std::shared_ptr<T>> : std::true_type {};

    template <class E>
    static const void* MostDerived(const E* event) {
        if constexpr (std::is_polymorphic_v<E>) {
            return dynamic_cast<const void*>(event);
        } else {
            return event;
        }
    }
    template <class E>
    static std::type_index TypeOf(const E& event) {
        return typeid(event);  // dynamic type for polymorphic classes, static type otherwise
    }

    std::shared_ptr<const void> object_;
    std::type_index type_;
};
