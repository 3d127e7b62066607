// The answer-once guard at the ad facade's door: whatever path answers a handed-in callback, the
// game sees one call, and the ledger shows how many callbacks came in, were answered, were
// answered again (swallowed) or were dropped unanswered. The soak checker relies on these figures.

#include <functional>
#include <optional>

#include <gtest/gtest.h>

#include "adsdk/core/AdAppHelperInternal.h"

namespace {

using VelomarkAds::helper_detail::AnswerStored;
using VelomarkAds::helper_detail::CallbackLedger;
using VelomarkAds::helper_detail::HandIn;

class CallbackLedgerTest : public ::testing::Test {
protected:
    void SetUp() override { CallbackLedger::Get().ResetForTests(); }
    static CallbackLedger::Snapshot Read() { return CallbackLedger::Get().Read(); }
};

struct Case {
    const char* name;
    int calls;       // how often the facade calls the wrapped callback
    bool keepAfter;  // the facade still holds it when the check runs
    std::int64_t answered, twice, dropped, waiting;
};

TEST_F(CallbackLedgerTest, CountsEveryWayACallbackEnds) {
    const Case cases[] = {
        {"answered once", 1, false, 1, 0, 0, 0},
        {"answered three times", 3, false, 1, 2, 0, 0},
        {"dropped unanswered", 0, false, 0, 0, 1, 0},
        {"still waiting", 0, true, 0, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CallbackLedger::Get().ResetForTests();
        int seen = 0;
        std::optional<std::function<void(bool)>> held = HandIn(std::function<void(bool)>([&seen](bool) { ++seen; }));
        for (int i = 0; i < c.calls; ++i) (*held)(true);
        if (!c.keepAfter) held.reset();
        const auto s = Read();
        EXPECT_EQ(s.handedIn, 1);
        EXPECT_EQ(seen, c.calls > 0 ? 1 : 0);
        EXPECT_EQ(s.answered, c.answered);
        EXPECT_EQ(s.answeredTwice, c.twice);
        EXPECT_EQ(s.dropped, c.dropped);
        EXPECT_EQ(s.Waiting(), c.waiting);
    }
}

// Copies share one answer: a stored copy answered by AnswerStored and a second copy answered
// directly still reach the game once.
TEST_F(CallbackLedgerTest, CopiesShareOneAnswer) {
    int seen = 0;
    std::function<void(int)> first = HandIn(std::function<void(int)>([&seen](int v) { seen += v; }));
    std::function<void(int)> second = first;
    AnswerStored(first, 5);
    EXPECT_FALSE(first);
    second(7);
    EXPECT_EQ(seen, 5);
    second = nullptr;
    const auto s = Read();
    EXPECT_EQ(s.handedIn, 1);
    EXPECT_EQ(s.answered, 1);
    EXPECT_EQ(s.answeredTwice, 1);
    EXPECT_EQ(s.dropped, 0);
}

// A callback that throws still counts as answered, and the facade's caller is not disturbed.
TEST_F(CallbackLedgerTest, ThrowingCallbackIsAnsweredOnce) {
    std::function<void(bool)> stored = HandIn(std::function<void(bool)>([](bool) { throw 1; }));
    EXPECT_NO_THROW(AnswerStored(stored, false));
    EXPECT_EQ(Read().answered, 1);
    EXPECT_EQ(Read().Waiting(), 0);
}

TEST_F(CallbackLedgerTest, EmptyCallbackIsNotCounted) {
    std::function<void(bool)> empty = HandIn(std::function<void(bool)>{});
    EXPECT_FALSE(empty);
    EXPECT_EQ(Read().handedIn, 0);
}

}  // namespace
