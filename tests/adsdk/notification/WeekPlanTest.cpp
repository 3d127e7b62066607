/*
 * Checks the JSON form of a weekly notification plan: reading, writing and the errors for bad
 * input. A plan has one optional list of messages per weekday, and the tests keep a missing list
 * (null) apart from an empty one ([]). Reading goes through FromJson, which throws a
 * PlanFormatError carrying the problems with their key paths; writing goes through ToJson or
 * Serialize. Reading is strict about types and ranges of known keys but ignores unknown ones.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "adsdk/notification/IosLocalWeekNotification.h"
#include "adsdk/notification/PlanFormatError.h"
#include "adsdk/notification/Serialize.h"

using namespace VelomarkAds;

namespace {

// Gathers values that are easy to lose on the way through JSON: both ends of the 32-bit range,
// text outside ASCII, a newline, quotes, a tab, a backslash, and JSON held inside a string.
Day FullMessage() {
    Day d;
    d.Identifier = std::numeric_limits<std::int32_t>::min();
    d.Title = "黑洞饿了！";
    d.Body = "line one\nline \"two\"\t\\";
    d.Hour = 23;
    d.Minute = 59;
    d.Second = std::numeric_limits<std::int32_t>::max();
    d.Repeat = true;
    d.Data = "{\"open\":\"gift\"}";
    return d;
}

// An accepted document gives an empty list, so callers must check for that before they look at
// front(). Exceptions of other types pass through and fail the test.
std::vector<PlanProblem> ProblemsOf(const std::string& json) {
    try {
        (void)IosLocalWeekNotification::FromJson(json);
    } catch (const PlanFormatError& e) {
        return e.Problems();
    }
    return {};
}

}  // namespace

TEST(WeekPlan, OnlyFridayReadsBackWithSixMissingLists) {
    const auto plan = IosLocalWeekNotification::FromJson(
        R"({"friday":[{"identifier":7,"title":"t","body":"b","hour":9,"minute":5,"second":1,"repeat":true,"data":"x"}]})");
    // Each table entry pairs a key with a pointer to the matching list member, so plan.*day.list
    // reaches the list for that key.
    for (const auto& day : IosLocalWeekNotification::Weekdays) {
        if (std::string(day.key) == "friday") continue;
        EXPECT_FALSE(plan.*day.list) << day.key;
    }
    ASSERT_TRUE(plan.Friday);
    ASSERT_EQ(plan.Friday->size(), 1u);
    EXPECT_EQ(plan.Friday->front().Identifier, 7);
    EXPECT_EQ(
        plan.ToJson(),
        R"({"monday":null,"tuesday":null,"wednesday":null,"thursday":null,)"
        R"("friday":[{"identifier":7,"title":"t","body":"b","hour":9,"minute":5,"second":1,"repeat":true,"data":"x"}],)"
        R"("saturday":null,"sunday":null})");
}

TEST(WeekPlan, WritesKeysInModelOrderAndNullForAbsentTexts) {
    Day d;
    d.Identifier = 3;
    d.Data = "p";
    EXPECT_EQ(d.ToString(),
              R"({"identifier":3,"title":null,"body":null,"hour":0,"minute":0,"second":0,"repeat":false,"data":"p"})");
    IosLocalWeekNotification plan;
    plan.Sunday.emplace();  // an empty list is not a missing one
    plan.Monday = {d};
    const std::string text = Serialize::ToJson(plan);
    // Position 1 is directly after the opening brace, so Monday has to be the first key written.
    EXPECT_EQ(text.find(R"("monday":[{"identifier":3,)"), 1u) << text;
    EXPECT_NE(text.find(R"("saturday":null,"sunday":[]})"), std::string::npos) << text;
}

TEST(WeekPlan, RoundTripKeepsEveryValueAndTheText) {
    IosLocalWeekNotification plan;
    Day blank;  // all defaults: nothing, 0, false
    // The default message sits beside the full one to show that absent texts, zeros and false
    // survive as well.
    plan.Monday = {FullMessage(), blank};
    plan.Wednesday.emplace();
    Day negative = FullMessage();
    negative.Hour = -1;  // not range-checked: the model keeps what it is given
    negative.Repeat = false;
    negative.Title.reset();
    plan.Sunday = {negative};

    const std::string text = Serialize::ToJson(plan);
    const auto back = IosLocalWeekNotification::FromJson(text);
    // Equality covers the values; writing the result again also covers key order and the exact
    // spelling of the text.
    EXPECT_EQ(back, plan);
    EXPECT_EQ(Serialize::ToJson(back), text);
    EXPECT_FALSE(back.Tuesday);
    EXPECT_TRUE(back.Wednesday && back.Wednesday->empty());
}

TEST(WeekPlan, ReadsKeysInAnyOrderIgnoresUnknownAndMetadataKeys) {
    const auto plan = IosLocalWeekNotification::FromJson(R"({
        "$id": "1", "$type": "Other, Assembly", "version": 4,
        "tuesday": [{"data": "d", "$ref": "1", "repeat": true, "second": 2, "minute": 1, "hour": 8.0,
                     "body": "b", "title": null, "identifier": 1e2, "extra": {"deep": [1, 2]}},
                    {"identifier": 5}],
        "monday": null})");
    ASSERT_TRUE(plan.Tuesday);
    ASSERT_EQ(plan.Tuesday->size(), 2u);
    const Day& first = (*plan.Tuesday)[0];
    // Written as 1e2 in the input, and the hour as 8.0: a number in floating-point form is
    // accepted when its value is whole and fits.
    EXPECT_EQ(first.Identifier, 100);
    EXPECT_EQ(first.Hour, 8);
    EXPECT_EQ(first.Minute, 1);
    EXPECT_EQ(first.Second, 2);
    EXPECT_TRUE(first.Repeat);
    EXPECT_FALSE(first.Title);
    EXPECT_EQ(first.Body, "b");
    EXPECT_EQ(first.Data, "d");
    Day onlyId;
    onlyId.Identifier = 5;
    EXPECT_EQ((*plan.Tuesday)[1], onlyId);  // absent keys keep their defaults
    EXPECT_FALSE(plan.Monday);
}

TEST(WeekPlan, DateShapedTextsStayTextByteForByte) {
    for (const std::string date : {"2024-06-09T23:59:59Z", "2024-06-09T23:59:59.1234567+08:00", "2024-06-09",
                                   "06/09/2024 10:00:00", "/Date(1717977599000)/"}) {
        // The dates can be pasted in without escaping because none holds a quote or a backslash.
        const std::string json = R"({"saturday":[{"title":")" + date + R"(","data":")" + date + R"("}]})";
        const auto plan = IosLocalWeekNotification::FromJson(json);
        ASSERT_TRUE(plan.Saturday && plan.Saturday->size() == 1u);
        EXPECT_EQ(plan.Saturday->front().Data, date);
        EXPECT_EQ(plan.Saturday->front().Title, date);
        // Searches for the exact bytes, so an escaped slash or a reformatted date in the output
        // would fail here.
        EXPECT_NE(plan.ToJson().find(R"("data":")" + date + "\""), std::string::npos) << plan.ToJson();
    }
}

TEST(WeekPlan, BadTextsInTheModelAreWrittenAsReplacementCharacters) {
    Day d;
    // Neither 0xFF nor 0xFE can occur in UTF-8. Each one becomes its own U+FFFD (EF BF BD), so two
    // bad bytes give two replacement characters.
    d.Title = std::string("ok\xff\xfe", 4);
    IosLocalWeekNotification plan;
    plan.Friday = {d};
    std::string text;
    // Writing must not throw on such text, and its output has to be valid UTF-8, since the reader
    // refuses malformed bytes.
    ASSERT_NO_THROW(text = plan.ToJson());
    EXPECT_EQ(IosLocalWeekNotification::FromJson(text).Friday->front().Title, "ok\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(WeekPlan, RefusesBadInputNamingTheKey) {
    struct Case {
        const char* json;
        // Empty when the problem concerns the whole document. List positions count from 0, so
        // monday[1] is the second message.
        const char* key;      // key path of the (first) problem
        const char* message;  // part of its message
    };
    // Integer literals just past either limit, such as 2147483648, get the "does not fit" message,
    // while 9.5 and 1e10, read as floating point, get the "32-bit integer" one. 1e999 does not
    // even fit a double, so it already fails as invalid JSON.
    const Case cases[] = {
        {"", "", "not valid JSON"},
        {R"({"monday":[)", "", "not valid JSON"},
        {"{\"monday\":[{\"title\":\"\xff\"}]}", "", "not valid JSON"},  // malformed UTF-8
        {R"({"friday":[{"hour":1e999}]})", "", "not valid JSON"},       // too big for a double
        {"null", "", "found null"},
        {R"([{"identifier":1}])", "", "found an array"},
        {R"({"monday":{"identifier":1}})", "monday", "found an object"},
        {R"({"sunday":"none"})", "sunday", "found a string"},
        {R"({"monday":[1]})", "monday[0]", "message object"},
        {R"({"monday":[{},null]})", "monday[1]", "found null"},
        {R"({"friday":[{"hour":"9"}]})", "friday[0].hour", "found a string"},
        {R"({"friday":[{"hour":null}]})", "friday[0].hour", "found null"},
        {R"({"friday":[{"minute":9.5}]})", "friday[0].minute", "32-bit integer"},
        {R"({"friday":[{"second":2147483648}]})", "friday[0].second", "does not fit 32 bits"},
        {R"({"friday":[{"second":-2147483649}]})", "friday[0].second", "does not fit 32 bits"},
        {R"({"friday":[{"identifier":18446744073709551615}]})", "friday[0].identifier", "does not fit 32 bits"},
        {R"({"friday":[{"identifier":1e10}]})", "friday[0].identifier", "32-bit integer"},
        {R"({"friday":[{"repeat":1}]})", "friday[0].repeat", "true or false"},
        {R"({"friday":[{"repeat":null}]})", "friday[0].repeat", "true or false"},
        {R"({"friday":[{"title":5}]})", "friday[0].title", "string or null"},
        {R"({"friday":[{"data":{"a":1}}]})", "friday[0].data", "string or null"},
    };
    for (const Case& c : cases) {
        const auto problems = ProblemsOf(c.json);
        ASSERT_FALSE(problems.empty()) << c.json;
        EXPECT_EQ(problems.front().key, c.key) << c.json;
        EXPECT_NE(problems.front().message.find(c.message), std::string::npos)
            << c.json << ": " << problems.front().message;
    }
}

// Reading goes on after a problem, so one pass reports them all. The valid Tuesday message between
// the bad entries adds none.
TEST(WeekPlan, ListsEveryProblemOfADocument) {
    try {
        (void)IosLocalWeekNotification::FromJson(
            R"({"monday":[{"hour":"x"},{"repeat":"yes","title":1}],"tuesday":[{"identifier":1}],"sunday":7})");
        FAIL() << "accepted";
    } catch (const PlanFormatError& e) {
        std::vector<std::string> keys;
        for (const auto& p : e.Problems()) keys.push_back(p.key);
        // Problems within a message follow the model's key order, not the input's: title comes
        // before repeat although the document has them the other way round.
        EXPECT_EQ(keys, (std::vector<std::string>{"monday[0].hour", "monday[1].title", "monday[1].repeat", "sunday"}));
        EXPECT_NE(std::string(e.what()).find("monday[0].hour"), std::string::npos) << e.what();
        // The exception text names the first of the four problems and counts the others, 4 - 1 =
        // 3.
        EXPECT_NE(std::string(e.what()).find("3 more"), std::string::npos) << e.what();
    }
}
