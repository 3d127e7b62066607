#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include "eventbus/Subscriber.h"
#include "eventbus/SubscriberMain.h"

// How a subscriber class tells the bus about its handlers, without run-time reflection: the class
// offers a static `Handlers()` that returns one HandlerTable<Class>, built once:
//
//     class Receiver {
//     public:
//         void OnPing(const Ping& ping);
//         void OnPong(const Pong& pong);
//         SINKHOLE_HANDLERS(Receiver,
//             SINKHOLE_SUBSCRIBE(Receiver, OnPing, Subscriber(55))
//             SINKHOLE_SUBSCRIBE(Receiver, OnPong, Subscriber(1), SubscriberMain(0, ExecuteType::FIXEDUPDATE)))
//     };
//
// A handler is a method returning void that takes exactly one parameter, the event, by value or
// by const reference; its parameter type is the exact event type it receives. A declaration that
// breaks this does not compile (so "register fails" for such a subscriber at build time).
// Declare public methods only: the bus cannot tell access from inside the class.
// A derived class inherits its base's table simply by not declaring its own; to add handlers it
// declares its own table and starts it with SINKHOLE_INHERIT(Base).
// Only the first declaration of each kind (Subscriber / SubscriberMain) on a method counts.

// One handler method with its declarations. Lives as long as the static table that holds it.
struct HandlerDescriptor {
    std::string methodName;
    std::type_index eventType;
    std::optional<Subscriber> plain;
    std::optional<SubscriberMain> main;
    // self: the subscriber as a pointer to the table's class; event: an object of exactly eventType.
    std::function<void(void* self, const void* event)> invoke;
};

namespace eventbus_detail {

template <class M>
struct HandlerSignature {
    static constexpr bool isMemberFunction = false;
    static constexpr std::size_t arity = 0;
};

#define SINKHOLE_EVENTBUS_SIGNATURE(QUALIFIERS)            \
    template <class C, class R, class... A>                \
    struct HandlerSignature<R (C::*)(A...) QUALIFIERS> {   \
        static constexpr bool isMemberFunction = true;     \
        static constexpr std::size_t arity = sizeof...(A); \
        using Class = C;                                   \
        using Result = R;                                  \
        using Params = std::tuple<A...>;                   \
    };
SINKHOLE_EVENTBUS_SIGNATURE()
SINKHOLE_EVENTBUS_SIGNATURE(const)
SINKHOLE_EVENTBUS_SIGNATURE(noexcept)
SINKHOLE_EVENTBUS_SIGNATURE(const noexcept)
#undef SINKHOLE_EVENTBUS_SIGNATURE

template <class D>
inline constexpr bool isDeclaration = std::is_same_v<D, Subscriber> || std::is_same_v<D, SubscriberMain>;

}  // namespace eventbus_detail

template <class T>
class HandlerTable {
public:
    using Class = T;

    // Declares `Method` (a method of T or of a public base of T) with one or two declarations.
    template <auto Method, class... Declarations>
    HandlerTable Add(std::string_view methodName, Declarations... declarations) && {
        using Signature = eventbus_detail::HandlerSignature<decltype(Method)>;
        static_assert(Signature::isMemberFunction, "a handler must be a member function of the subscriber");
        static_assert(Signature::arity == 1, "a handler must take exactly one parameter: the event");
        static_assert(sizeof...(Declarations) >= 1 && (eventbus_detail::isDeclaration<Declarations> && ...),
                      "declare a handler with Subscriber(...) and/or SubscriberMain(...)");
        if constexpr (Signature::isMemberFunction && Signature::arity == 1) {
            using Param = std::tuple_element_t<0, typename Signature::Params>;
            using Event = std::remove_cvref_t<Param>;
            static_assert(std::is_void_v<typename Signature::Result>, "a handler must return void");
            static_assert(!std::is_reference_v<Param> || std::is_const_v<std::remove_reference_t<Param>>,
                          "take the event by value or by const reference");
            static_assert(std::is_base_of_v<typename Signature::Class, T>,
                          "a handler must be a method of the subscriber class or of one of its bases");
            HandlerDescriptor& d = Slot(methodName, typeid(Event));
            if (!d.invoke) {
                d.invoke = [](void* self, const void* event) {
                    (static_cast<T*>(self)->*Method)(*static_cast<const Event*>(event));
                };
            }
            (Declare(d, declarations), ...);
        }
        return std::move(*this);
    }

    // Takes over every handler of a base class's table.
    template <class B>
    HandlerTable Inherit(const HandlerTable<B>& base) && {
        static_assert(std::is_base_of_v<B, T>, "Inherit takes the table of a base class");
        for (const HandlerDescriptor& b : base.Descriptors()) {
            HandlerDescriptor& d = Slot(b.methodName, b.eventType);
            if (!d.invoke) {
                d.invoke = [inner = b.invoke](void* self, const void* event) {
                    inner(static_cast<B*>(static_cast<T*>(self)), event);
                };
            }
            if (b.plain) Declare(d, *b.plain);
            if (b.main) Declare(d, *b.main);
        }
        return std::move(*this);
    }

    const std::vector<HandlerDescriptor>& Descriptors() const { return descriptors_; }

private:
    HandlerDescriptor& Slot(std::string_view methodName, std::type_index eventType) {
        for (HandlerDescriptor& d : descriptors_) {
            if (d.methodName == methodName && d.eventType == eventType) return d;
        }
        return descriptors_.emplace_back(HandlerDescriptor{std::string(methodName), eventType, {}, {}, {}});
    }
    static void Declare(HandlerDescriptor& d, const Subscriber& s) {
        if (!d.plain) d.plain = s;
    }
    static void Declare(HandlerDescriptor& d, const SubscriberMain& s) {
        if (!d.main) d.main = s;
    }

    std::vector<HandlerDescriptor> descriptors_;
};

// Defines `static const HandlerTable<Class>& Handlers()` inside a subscriber class; the arguments
// are SINKHOLE_SUBSCRIBE / SINKHOLE_INHERIT items written one after the other (no commas).
#define SINKHOLE_HANDLERS(Class, ...)                                                                  \
    static const ::HandlerTable<Class>& Handlers() {                                                   \
        static const ::HandlerTable<Class> sinkholeHandlerTable = ::HandlerTable<Class>() __VA_ARGS__; \
        return sinkholeHandlerTable;                                                                   \
    }

// One handler declaration: the method's name is taken from the code, so it cannot drift.
#define SINKHOLE_SUBSCRIBE(Class, Method, ...) .template Add<&Class::Method>(#Method, __VA_ARGS__)

// Takes over the handlers that a base class declared.
#define SINKHOLE_INHERIT(Base) .Inherit(Base::Handlers())
