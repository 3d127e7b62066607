/*
 * Checks what reaches the analytics backend after names are cleaned and cut, text is shortened,
 * numbers keep their type and tables are filtered. Each fixture test puts an in-memory backend
 * behind the SDK, calls the analytics object and reads the stored events. The last tests also
 * cover the developer log, which depends on a test-mode source that is asked again at each call.
 */
#include <gtest/gtest.h>

#include "adsdk/api/LogUtil.h"
#include "adsdk/cloud/FireAnalytic.h"
#include "engine/core/Debug.h"
#include "platform/analytics/MemoryAnalyticsBackend.h"
#include "tests/support/ErrorLogWatch.h"

using namespace VelomarkAds;
using Event = MemoryAnalyticsBackend::Event;

namespace {

// Repeats whole strings, so Repeat("广", 45) is 45 characters but 135 bytes in UTF-8. Zero or a
// negative count gives an empty string.
std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

class FireAnalyticTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto backend = std::make_unique<MemoryAnalyticsBackend>();
        // The shared log is taken before the backend is handed over, so the test can go on reading
        // it.
        log = backend->log();
        AnalyticsSdk::SetBackend(std::move(backend));
        AnalyticsSdk::SetAnalyticsCollectionEnabled(true);
    }
    void TearDown() override {
        AnalyticsSdk::SetBackend(nullptr);
        // The source captures a local of the test by reference, so it must not stay installed once
        // that test is over.
        LogUtil::SetTestModeSource(nullptr);
    }
    // A wrong count is reported but does not stop the test; with no event at all, at() throws
    // instead of reading past the end. The reference is valid only until the events are cleared.
    const Event& Only() {
        EXPECT_EQ(log->events.size(), 1u);
        return log->events.at(0);
    }
    std::shared_ptr<MemoryAnalyticsBackend::Log> log;
    FireAnalytic analytic;
};

// Characters other than letters and digits become underscores, and a name that does not then start
// with a letter gets a K in front. The cut comes last and counts the K: "9" with forty b's grows
// to 42 characters and keeps "K9" and 38 b's. An empty name stays empty.
TEST(ValidateKey, CleansNames) {
    struct Case {
        std::string key;
        int max;
        std::string expected;
    };
    // The string with \xff is written in two pieces because a hex escape takes in every hex digit
    // that follows, and b is one.
    const Case cases[] = {
        {"ADSDK_广告位_FULL", 40, "ADSDK_广告位_FULL"},
        {"9lives", 40, "K9lives"},
        {"a-b c", 40, "a_b_c"},
        {"", 40, ""},
        {"_x", 40, "K_x"},
        {"调用显示", 40, "调用显示"},
        {"Ünïcödé٣", 40, "Ünïcödé٣"},  // letters and a non-ASCII digit stay
        {Repeat("a", 45), 40, Repeat("a", 40)},
        {Repeat("广", 45), 40, Repeat("广", 40)},  // characters, not bytes
        {"9" + Repeat("b", 40), 40, "K9" + Repeat("b", 38)},
        {"a\xff"
         "b",
         40, "a_b"},  // a malformed byte is one non-letter
        {"x.y/z", 3, "x_y"},
        {"😀smile", 40, "K_smile"},  // an emoji is no letter
    };
    for (const Case& c : cases) EXPECT_EQ(FireAnalytic::ValidateKey(c.key, c.max), c.expected) << c.key;
}

// The limit is inclusive and counts characters: 100 pass untouched, 101 lose one, and 60
// three-byte characters stay whole.
TEST(CutString, KeepsAtMostAHundredCharacters) {
    EXPECT_EQ(FireAnalytic::CutStringIfNecessary(Repeat("x", 150)), Repeat("x", 100));
    EXPECT_EQ(FireAnalytic::CutStringIfNecessary(Repeat("x", 100)), Repeat("x", 100));
    EXPECT_EQ(FireAnalytic::CutStringIfNecessary(Repeat("展", 60)), Repeat("展", 60));  // 180 bytes, 60 chars
    EXPECT_EQ(FireAnalytic::CutStringIfNecessary(Repeat("展", 101)), Repeat("展", 100));
    EXPECT_EQ(FireAnalytic::CutStringIfNecessary(""), "");
}

TEST_F(FireAnalyticTest, StringEvents) {
    // The category becomes the event name, cut from 45 to 40 characters; the action names the
    // single parameter and the label, cut from 150 to 100, is its value.
    analytic.LogEvent(Repeat("c", 45), "调用显示", Repeat("l", 150));
    const Event& e = Only();
    EXPECT_EQ(e.name, Repeat("c", 40));
    ASSERT_EQ(e.parameters.size(), 1u);
    EXPECT_EQ(e.parameters[0].name, "调用显示");
    EXPECT_EQ(std::get<std::string>(e.parameters[0].value), Repeat("l", 100));

    log->events.clear();
    // With only a category, the parameter is still sent, named "action" and holding empty text.
    analytic.LogEvent("cat");
    EXPECT_EQ(Only().parameters[0].name, "action");
    EXPECT_EQ(std::get<std::string>(Only().parameters[0].value), "");

    log->events.clear();
    analytic.LogEvent("", "1st");
    EXPECT_EQ(Only().name, "");  // empty names reach the service unchanged
    log->events.clear();
    analytic.LogEvent("cat", "1st", "x");
    EXPECT_EQ(Only().parameters[0].name, "K1st");
}

// With a label, category and action join into the event name, as in "c_a". Without one, the action
// names the parameter, and with a number alone the parameter is called "value".
TEST_F(FireAnalyticTest, NumberEvents) {
    analytic.LogEvent("ADSDK_广告价值", "paid", "micros", std::int64_t{1500});
    analytic.LogEvent("c", "a", "l", 2.5);
    analytic.LogEvent("c", "n", std::int64_t{7});
    analytic.LogEvent("c", "n", 0.25);
    analytic.LogEvent("c", std::int64_t{3});
    analytic.LogEvent("c", 1.5);
    ASSERT_EQ(log->events.size(), 6u);
    EXPECT_EQ(log->events[0].name, "ADSDK_广告价值_paid");
    // std::get throws if the variant holds another type, so these lines also check that integers
    // stay integers and fractions stay doubles.
    EXPECT_EQ(std::get<std::int64_t>(log->events[0].parameters[0].value), 1500);
    EXPECT_EQ(log->events[1].name, "c_a");
    EXPECT_EQ(std::get<double>(log->events[1].parameters[0].value), 2.5);
    EXPECT_EQ(log->events[2].parameters[0].name, "n");
    EXPECT_EQ(log->events[4].parameters[0].name, "value");
    EXPECT_EQ(std::get<double>(log->events[5].parameters[0].value), 1.5);
}

TEST_F(FireAnalyticTest, TableEvents) {
    // Four of the seven rows survive: the two integers, the long text and "a b". The flag, the
    // empty value and the row with a numeric key are left out without stopping the rest.
    AnalyticTable table = {
        {std::string("全屏机会_1"), std::int32_t{2}},
        {std::string("big"), std::int64_t{1} << 40},
        {std::string("text"), std::string(Repeat("v", 150))},  // values are not cut
        {std::string("flag"), true},                           // other types are skipped
        {std::string("null"), std::any{}},
        {42, std::string("non-string key")},
        {std::string("a b"), std::string("names are not cleaned")},
    };
    analytic.LogEvent("ADSDK_广告统计数", table);
    const Event& e = Only();
    EXPECT_EQ(e.name, "ADSDK_广告统计数");
    ASSERT_EQ(e.parameters.size(), 4u);
    EXPECT_EQ(std::get<std::int64_t>(e.parameters[0].value), 2);
    // This value needs more than 32 bits, so it would be lost if integers were narrowed on the
    // way.
    EXPECT_EQ(std::get<std::int64_t>(e.parameters[1].value), std::int64_t{1} << 40);
    EXPECT_EQ(std::get<std::string>(e.parameters[2].value).size(), 150u);
    EXPECT_EQ(e.parameters[3].name, "a b");

    log->events.clear();
    // A table with no usable row sends no event at all, just like an empty one.
    analytic.LogEvent("t", AnalyticTable{{1, std::string("x")}});
    analytic.LogEvent("t", AnalyticTable{});
    EXPECT_TRUE(log->events.empty());
}

TEST_F(FireAnalyticTest, UserPropertiesAndGameEvents) {
    analytic.SetUserProperty(Repeat("p", 30), Repeat("v", 40) + " x");
    EXPECT_EQ(log->userProperties.begin()->first, Repeat("p", 24));
    // The cut at 36 characters falls inside the forty v's, so the space and x after them never
    // show.
    EXPECT_EQ(log->userProperties.begin()->second, Repeat("v", 36));

    bool testMode = false;
    LogUtil::SetTestModeSource([&] { return testMode; });
    {
        Debug::Capture capture;
        analytic.LogEventForApp("k", "n", "v");
        EXPECT_TRUE(capture.lines().empty());
    }
    testMode = true;
    ExpectErrorLog expected("Firebase:key = kname = nvalue = v");  // the developer line, at error level
    Debug::Capture capture;
    analytic.LogEventForApp("k", "n", "v");
    EXPECT_TRUE(capture.Contains(Debug::Level::Error, "Firebase:key = kname = nvalue = v"));
    // Both calls were sent, the first with test mode off: the mode governs only the developer
    // line.
    EXPECT_EQ(log->events.size(), 2u);
}

TEST_F(FireAnalyticTest, LogUtilWritesOnlyInTestMode) {
    bool testMode = false;
    LogUtil::SetTestModeSource([&] { return testMode; });
    Debug::Capture capture;
    LogUtil::DebugLog("x", "AdAppHelper");
    LogUtil::ErrorLog("x", "AdAppHelper");
    EXPECT_TRUE(capture.lines().empty());
    testMode = true;
    LogUtil::DebugLog("x", "AdAppHelper");
    // A static switch that makes Log write at error level. It is put back right after the call,
    // because it would otherwise carry over into later tests.
    LogUtil::mUseErrorLog = true;
    ExpectErrorLog expected("T:y");
    LogUtil::Log("y", "T");
    LogUtil::mUseErrorLog = false;
    // The text comes first in the call but second in the line, after the tag and a colon.
    EXPECT_TRUE(capture.Contains(Debug::Level::Log, "AdAppHelper:x"));
    EXPECT_TRUE(capture.Contains(Debug::Level::Error, "T:y"));
}

}  // namespace
