/*
 * Checks how an EventBus stores handlers and calls them: order, type matching, the separate plain
 * and main-thread tables, removal, inheritance, changes during a dispatch, and exceptions.
 * Receivers declare their handlers in a SINKHOLE_HANDLERS table, registerSubscriber enters them,
 * and post, postMainUd or postMainFUd then calls those that match the event. Handlers append to a
 * log or raise a counter, and a log is compared as a whole, so a missing, extra or misplaced call
 * fails the test. BusTest supplies a separate bus and log for each test; only the last test uses
 * the shared instance.
 */
#include "eventbus/EventBus.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct Ping {
    int value = 0;
};
struct Pong {};

struct BaseEvent {
    virtual ~BaseEvent() = default;
};
struct DerivedEvent : BaseEvent {};

// Handlers of one event type at the priorities 55, 1, 99, 100 (stored as 99) and -5 (stored as 0).
class PriorityReceiver {
public:
    explicit PriorityReceiver(std::vector<std::string>& log) : log_(log) {}
    void P55(const Ping&) { log_.push_back("55"); }
    void P1(const Ping&) { log_.push_back("1"); }
    void P99(const Ping&) { log_.push_back("99"); }
    void P100(const Ping&) { log_.push_back("100"); }
    void PNeg(const Ping&) { log_.push_back("-5"); }
    // The declaration order 55, 1, 99, 100, -5 differs from the priority order, so calling
    // handlers in declaration order would fail the test.
    SINKHOLE_HANDLERS(PriorityReceiver, SINKHOLE_SUBSCRIBE(PriorityReceiver, P55, Subscriber(55))
                                            SINKHOLE_SUBSCRIBE(PriorityReceiver, P1, Subscriber(1))
                                                SINKHOLE_SUBSCRIBE(PriorityReceiver, P99, Subscriber(99))
                                                    SINKHOLE_SUBSCRIBE(PriorityReceiver, P100, Subscriber(100))
                                                        SINKHOLE_SUBSCRIBE(PriorityReceiver, PNeg, Subscriber(-5)))

private:
    std::vector<std::string>& log_;
};

// A named receiver with one plain handler (priority 10) and main-thread handlers of both kinds.
class Receiver {
public:
    Receiver(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {}
    // The value goes into the entry so that two posts can be told apart: Ping{7} on a receiver
    // named "b" gives "b:plain7".
    void OnPing(const Ping& ping) { log_.push_back(name_ + ":plain" + std::to_string(ping.value)); }
    void OnPingUpdate(const Ping&) { log_.push_back(name_ + ":update"); }
    void OnPingFixed(const Ping&) { log_.push_back(name_ + ":fixed"); }
    // Takes the event by value where the other handlers take a const reference; both forms
    // register for the plain event type.
    void OnPong(Pong) { log_.push_back(name_ + ":pong"); }
    // OnPong has two declarations and so enters the plain table and the main-thread table. Its
    // SubscriberMain names no execute type, which makes it an UPDATE handler; a fixed-update post
    // of Pong finds nothing here.
    SINKHOLE_HANDLERS(Receiver,
                      SINKHOLE_SUBSCRIBE(Receiver, OnPing, Subscriber(10))
                          SINKHOLE_SUBSCRIBE(Receiver, OnPingUpdate, SubscriberMain(10))
                              SINKHOLE_SUBSCRIBE(Receiver, OnPingFixed, SubscriberMain(10, ExecuteType::FIXEDUPDATE))
                                  SINKHOLE_SUBSCRIBE(Receiver, OnPong, Subscriber(0), SubscriberMain(0)))

private:
    std::string name_;
    // Held by reference, so the vector must outlive the receiver. Two receivers can share one log,
    // which makes their order relative to each other visible.
    std::vector<std::string>& log_;
};

// Has one counter per handler because a DerivedEvent would also convert to the parameter of
// OnBase; a match through the base class would show up in baseCalls.
class TypeReceiver {
public:
    int baseCalls = 0;
    int derivedCalls = 0;
    void OnBase(const BaseEvent&) { ++baseCalls; }
    void OnDerived(const DerivedEvent&) { ++derivedCalls; }
    SINKHOLE_HANDLERS(TypeReceiver, SINKHOLE_SUBSCRIBE(TypeReceiver, OnBase, Subscriber())
                                        SINKHOLE_SUBSCRIBE(TypeReceiver, OnDerived, Subscriber()))
};

// gtest builds a new fixture object for each TEST_F, so neither registrations nor log entries
// carry over to the next test.
class BusTest : public ::testing::Test {
protected:
    EventBus bus;
    std::vector<std::string> log;
};

TEST_F(BusTest, HandlersRunByAscendingClampedPriority) {
    PriorityReceiver receiver(log);
    bus.registerSubscriber(receiver);
    bus.post(Ping{});
    // 100 is stored as 99 and follows the 99 handler declared before it; -5 is stored as 0.
    EXPECT_EQ(log, (std::vector<std::string>{"-5", "1", "55", "99", "100"}));
}

TEST(SubscriberDeclaration, PriorityIsClamped) {
    struct Case {
        int declared;
        int stored;
    };
    // The cases sit on both sides of each limit: 0, 1, 98 and 99 stay as they are, 100 is the
    // first value cut to 99, and negative values become 0. Subscriber gets the value through its
    // constructor and SubscriberMain through its setter, so both ways in are held to the same
    // range.
    for (Case c : {Case{-100, 0}, Case{0, 0}, Case{1, 1}, Case{98, 98}, Case{99, 99}, Case{100, 99}, Case{5000, 99}}) {
        EXPECT_EQ(Subscriber(c.declared).CallbackPriority(), c.stored) << c.declared;
        SubscriberMain main;
        main.SetCallbackPriority(c.declared);
        EXPECT_EQ(main.CallbackPriority(), c.stored) << c.declared;
    }
    EXPECT_EQ(SubscriberMain().CallbackExecuteType(), ExecuteType::UPDATE);
}

TEST_F(BusTest, SamePriorityRunsInRegistrationOrderAndDuplicatesAreIgnored) {
    Receiver a("a", log), b("b", log);
    bus.registerSubscriber(b);
    bus.registerSubscriber(a);
    bus.registerSubscriber(b);  // second registration changes nothing
    bus.post(Ping{7});
    // Had the second registration moved b to the end, a would come first; had it added another
    // entry, the log would hold three lines.
    EXPECT_EQ(log, (std::vector<std::string>{"b:plain7", "a:plain7"}));
}

TEST_F(BusTest, MatchesTheExactRunTimeTypeOnly) {
    TypeReceiver receiver;
    bus.registerSubscriber(receiver);

    DerivedEvent derived;
    const BaseEvent& asBase = derived;
    bus.post(asBase);  // the run-time type decides, not the static one
    EXPECT_EQ(receiver.baseCalls, 0);
    EXPECT_EQ(receiver.derivedCalls, 1);

    // Matching does not work downwards either: a plain BaseEvent leaves derivedCalls unchanged.
    bus.post(BaseEvent{});
    EXPECT_EQ(receiver.baseCalls, 1);
    EXPECT_EQ(receiver.derivedCalls, 1);

    // The pointer's static type is BaseEvent, but Share keeps the object itself, so its run-time
    // type still selects OnDerived.
    std::shared_ptr<BaseEvent> shared = std::make_shared<DerivedEvent>();
    bus.post(PostedEvent::Share(shared));
    EXPECT_EQ(receiver.derivedCalls, 2);
}

TEST(PostedEventTest, CopyRefusesToSliceAndShareRefusesNull) {
    DerivedEvent derived;
    const BaseEvent& asBase = derived;
    // Copying through the static type BaseEvent would lose the derived part, so Copy throws when
    // the static and run-time types differ.
    EXPECT_THROW(PostedEvent::Copy(asBase), std::invalid_argument);
    EXPECT_THROW(PostedEvent::Share(std::shared_ptr<Ping>()), std::invalid_argument);
    PostedEvent copy = PostedEvent::Copy(Ping{3});
    ASSERT_NE(copy.As<Ping>(), nullptr);
    EXPECT_EQ(copy.As<Ping>()->value, 3);
    // As yields null for a type other than the stored one, so callers have to test the result
    // before they dereference it.
    EXPECT_EQ(copy.As<Pong>(), nullptr);
}

TEST_F(BusTest, MainThreadTablesAreSeparateFromThePlainOne) {
    Receiver a("a", log);
    bus.registerSubscriber(a);
    // One const PostedEvent serves all three dispatches; posting it does not use it up.
    const PostedEvent ping = PostedEvent::Copy(Ping{1});
    bus.postMainUd(ping);
    bus.postMainFUd(ping);
    bus.post(ping);
    EXPECT_EQ(log, (std::vector<std::string>{"a:update", "a:fixed", "a:plain1"}));

    // A method with both declarations is registered both ways.
    log.clear();
    bus.post(Pong{});
    bus.postMainUd(PostedEvent::Copy(Pong{}));
    bus.postMainFUd(PostedEvent::Copy(Pong{}));
    // The two entries come from post and postMainUd. postMainFUd adds none, since OnPong is not
    // declared for FIXEDUPDATE.
    EXPECT_EQ(log, (std::vector<std::string>{"a:pong", "a:pong"}));
}

TEST_F(BusTest, UnregisterRemovesOneKindForOneEventType) {
    Receiver a("a", log), b("b", log);
    bus.registerSubscriber(a);
    bus.registerSubscriber(b);
    const PostedEvent ping = PostedEvent::Copy(Ping{1});

    // Takes away only the plain Ping handler of a. Its main-thread Ping handlers and its Pong
    // handler stay, which is why "a:update" and "a:pong" still appear below.
    bus.unregister(a, typeid(Ping));
    bus.post(ping);
    bus.postMainUd(ping);
    bus.post(Pong{});
    EXPECT_EQ(log, (std::vector<std::string>{"b:plain1", "a:update", "b:update", "a:pong", "b:pong"}));

    log.clear();
    bus.unregisterMain(a, typeid(Ping));  // both execute types
    bus.postMainUd(ping);
    bus.postMainFUd(ping);
    EXPECT_EQ(log, (std::vector<std::string>{"b:update", "b:fixed"}));

    log.clear();
    // Removes b from both tables for every event type. Since a lost its Ping handlers above, the
    // two ping posts now reach nobody and the Pong reaches only a.
    bus.unregisterEverything(b);
    bus.post(ping);
    bus.postMainUd(ping);
    bus.post(Pong{});
    EXPECT_EQ(log, (std::vector<std::string>{"a:pong"}));
}

// Declarations beyond the first of each kind on a method are ignored.
class FirstDeclarationWins {
public:
    // Must be set before the first event arrives, because the handlers dereference it without a
    // check.
    std::vector<int>* order = nullptr;
    void Early(const Ping&) { order->push_back(5); }
    void Middle(const Ping&) { order->push_back(10); }
    // If the second declaration of Early counted as well, the log would be 5, 10, 5; if it
    // replaced the first, 10, 5.
    SINKHOLE_HANDLERS(FirstDeclarationWins, SINKHOLE_SUBSCRIBE(FirstDeclarationWins, Early, Subscriber(5))
                                                SINKHOLE_SUBSCRIBE(FirstDeclarationWins, Middle, Subscriber(10))
                                                    SINKHOLE_SUBSCRIBE(FirstDeclarationWins, Early, Subscriber(50)))
};

TEST_F(BusTest, OnlyTheFirstDeclarationOfAKindCounts) {
    std::vector<int> order;
    FirstDeclarationWins s;
    s.order = &order;
    bus.registerSubscriber(s);
    bus.post(Ping{});
    EXPECT_EQ(order, (std::vector<int>{5, 10}));
}

// Inherited handlers: a class without its own table uses its base's; one with its own table
// takes the base's over with SINKHOLE_INHERIT.
class BaseSubscriber {
public:
    virtual ~BaseSubscriber() = default;
    std::vector<std::string> log;
    void OnPing(const Ping&) { log.push_back("base"); }
    SINKHOLE_HANDLERS(BaseSubscriber, SINKHOLE_SUBSCRIBE(BaseSubscriber, OnPing, Subscriber(1)))
};
class PlainDerived : public BaseSubscriber {};
// Comes first among the bases of ExtendedDerived and has a virtual function and data, which pushes
// BaseSubscriber away from the start of the object. The bus has to call OnPing with the adjusted
// address, or the handler would append to the wrong memory.
class Mixin {
public:
    virtual ~Mixin() = default;
    int mixinData = 0;
};
class ExtendedDerived : public Mixin, public BaseSubscriber {
public:
    void OnPong(const Pong&) { log.push_back("derived"); }
    SINKHOLE_HANDLERS(ExtendedDerived,
                      SINKHOLE_INHERIT(BaseSubscriber) SINKHOLE_SUBSCRIBE(ExtendedDerived, OnPong, Subscriber(2)))
};

TEST_F(BusTest, InheritedHandlersAreRegistered) {
    PlainDerived plain;
    ExtendedDerived extended;  // BaseSubscriber sits at a non-zero offset here
    bus.registerSubscriber(plain);
    bus.registerSubscriber(extended);
    bus.post(Ping{});
    bus.post(Pong{});
    EXPECT_EQ(plain.log, (std::vector<std::string>{"base"}));
    EXPECT_EQ(extended.log, (std::vector<std::string>{"base", "derived"}));

    // Identity is the whole object, whichever base it is named through.
    const BaseSubscriber& asBase = extended;
    // The address of asBase differs from that of extended, yet the entry must be found. The Ping
    // that follows still reaches plain, while the log of extended stays at two entries.
    bus.unregister(asBase, typeid(Ping));
    bus.post(Ping{});
    EXPECT_EQ(extended.log.size(), 2u);
}

// Handlers that change the bus while it walks.
class Reentrant {
public:
    EventBus* bus = nullptr;
    Receiver* late = nullptr;
    std::vector<std::string>* log = nullptr;
    // Only Ping{1} triggers the changes. A Ping with another value would just log "first", so a
    // missing second "first" proves that the handler was removed.
    void First(const Ping& ping) {
        log->push_back("first");
        if (ping.value == 1) {
            bus->registerSubscriber(*late);  // priority 10: joins the ongoing walk
            bus->unregister(*this, typeid(Ping));
            bus->post(Pong{});  // nested dispatch on the same thread (re-entrant lock)
        }
    }
    SINKHOLE_HANDLERS(Reentrant, SINKHOLE_SUBSCRIBE(Reentrant, First, Subscriber(0)))
};

TEST_F(BusTest, ChangesMadeByAHandlerAffectTheOngoingWalk) {
    Receiver late("late", log);
    Reentrant r;
    r.bus = &bus;
    r.late = &late;
    r.log = &log;
    bus.registerSubscriber(r);
    bus.post(Ping{1});
    // First logs "first" and registers late. The nested Pong runs to its end before First returns,
    // giving "late:pong"; the outer walk then continues up to priority 10 and calls late with the
    // original Ping.
    EXPECT_EQ(log, (std::vector<std::string>{"first", "late:pong", "late:plain1"}));
    log.clear();
    bus.post(Ping{2});
    EXPECT_EQ(log, (std::vector<std::string>{"late:plain2"}));
}

class Thrower {
public:
    int after = 0;
    void Throw(const Ping&) { throw std::runtime_error("handler failed"); }
    void After(const Ping&) { ++after; }
    // Throw comes before After in both tables, so After runs only if a dispatch continues past the
    // exception.
    SINKHOLE_HANDLERS(Thrower, SINKHOLE_SUBSCRIBE(Thrower, Throw, Subscriber(1), SubscriberMain(1))
                                   SINKHOLE_SUBSCRIBE(Thrower, After, Subscriber(2), SubscriberMain(2)))
};

TEST_F(BusTest, AFailingHandlerEndsTheDispatch) {
    Thrower t;
    bus.registerSubscriber(t);
    EXPECT_THROW(bus.post(Ping{}), std::runtime_error);
    EXPECT_THROW(bus.postMainUd(PostedEvent::Copy(Ping{})), std::runtime_error);
    // Still 0 after two dispatches: the exception passes straight out of post and postMainUd, and
    // handlers with a later priority are skipped.
    EXPECT_EQ(t.after, 0);
}

TEST_F(BusTest, EventsWithoutHandlersAreIgnored) {
    Receiver a("a", log);
    bus.registerSubscriber(a);
    bus.unregister(a, typeid(Ping));
    bus.unregister(a, typeid(DerivedEvent));  // never registered: nothing happens
    bus.post(DerivedEvent{});
    // The main-thread Ping handlers of a are still registered, but post does not look at them, so
    // the log stays empty.
    bus.post(Ping{});
    EXPECT_TRUE(log.empty());
}

TEST(EventBusShared, GetInstanceReturnsOneBus) {
    EXPECT_EQ(&EventBus::getInstance(), &EventBus::getInstance());
    EXPECT_EQ(EventBus::getInstance().tag, "GameEventBus");
}

}  // namespace
