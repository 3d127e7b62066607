/*
 * Checks the reader of the server's answer, a JSON object whose members are texts made of
 * "{key=value}" groups. The brace parser, the integer rule and the plain JSON step are tested
 * alone, and ParseJson is tested as the whole path that joins them into an AdConfig. Two outcomes
 * must stay apart: an answer with nothing in it gives no config, while a malformed one throws
 * AdConfigError. A bad number inside a group is neither, and simply reads as 0.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "adsdk/config/AdConfigSimple.h"
#include "adsdk/config/WorkerTaskParse.h"

using namespace VelomarkAds;
using Dict = std::map<std::string, std::string>;

// A group runs from "{" to the next "}" and is split at its first "=", with key and value trimmed.
// "{ad_load_delay = 5 }" gives "ad_load_delay" and "5". Groups without "=" or with an empty key
// are dropped, so "{=5}{x}{}" gives nothing, but an empty value is kept, as in "{ad_silent=}".
TEST(ConvertToDictionary, ReadsGroups) {
    struct Case {
        const char* text;
        Dict expected;
    };
    const Case cases[] = {
        {"", {}},
        {"{exe=1}{admob=100}{ad_max_cache_count=3}", {{"exe", "1"}, {"admob", "100"}, {"ad_max_cache_count", "3"}}},
        {"{ad_load_delay = 5 }{ad_silent=}", {{"ad_load_delay", "5"}, {"ad_silent", ""}}},
        {"{=5}{x}{}", {}},
        {"  {a=1}  ", {{"a", "1"}}},
        {"{a=1}{a=2}", {{"a", "2"}}},                         // later pair replaces
        {"{pos1=a=b}", {{"pos1", "a=b"}}},                    // value may hold "="
        {"{a={b}", {{"a", "{b"}}},                            // a "{" inside a group is text
        {"}{a=1}", {}},                                       // "}" at position 0 ends the parse
        {"{a=1}}{b=2}", {{"a", "1"}}},                        // "}" at position 0 after a group ends it
        {"{a=1}{b=2", {{"a", "1"}}},                          // unclosed group ends the parse
        {"\xE3\x80\x80{名=值}\xE3\x80\x80", {{"名", "值"}}},  // ideographic spaces trimmed
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WorkerTaskParse::ConvertToDictionary(c.text), c.expected) << c.text;
    }
}

// The position of a stray "}" decides the outcome. In "x}{a=1}" it stands at position 1, before
// the "{" at 2, and the parse throws; at position 0 of the remaining text it ends the parse
// quietly, as in the table above. After a group the count starts again: " x}{b=1}" has its brace
// at 2.
TEST(ConvertToDictionary, BraceBeforeFirstGroupFails) {
    EXPECT_THROW(WorkerTaskParse::ConvertToDictionary("x}{a=1}"), AdConfigError);
    EXPECT_THROW(WorkerTaskParse::ConvertToDictionary("{a=1} x}{b=1}"), AdConfigError);
}

// The whole trimmed text must be a decimal integer within 32 bits, with an optional sign. Anything
// else gives 0 and no error, so a mistyped value looks the same as a real 0. Values out of range
// are not clamped: 2147483647 is kept, 2147483648 becomes 0.
TEST(ServerForm, IntegerRule) {
    struct Case {
        const char* text;
        int expected;
    };
    // The lowest value is written as a subtraction because 2147483648 does not fit a 32-bit int,
    // and C++ applies the minus sign only after reading the literal.
    const Case cases[] = {{"5", 5},
                          {" -12 ", -12},
                          {"+7", 7},
                          {"007", 7},
                          {"", 0},
                          {"abc", 0},
                          {"1.5", 0},
                          {"2147483647", 2147483647},
                          {"-2147483648", -2147483647 - 1},
                          {"2147483648", 0},
                          {"99999999999999999999", 0},
                          {"- 5", 0},
                          {"0x10", 0},
                          {"5 5", 0}};
    for (const Case& c : cases) EXPECT_EQ(WorkerTaskParse::ParseInt(c.text), c.expected) << c.text;
}

// A format section starts from the ad_ctrl values and then applies its own. The banner section
// gets the time-out 10 from there, while the video section names 40 and keeps it. Whatever neither
// of them names stays at the built-in default, such as the cache count of 2.
TEST(ServerForm, FormatSectionsInheritGlobalValues) {
    auto config = WorkerTaskParse::ParseJson(
        R"({"ad_ctrl":"{ad_request_time_out=10}{ad_retry_count=abc}","banner_ctrl":"{exe=1}{admob=100}",
            "video_ctrl":"{ad_request_time_out=40}"})");
    ASSERT_TRUE(config);
    EXPECT_EQ(config->mBannerCtrl->adRequestTimeOut, 10);
    EXPECT_EQ(config->mBannerCtrl->adMaxCacheCount, 2);
    EXPECT_EQ(config->mBannerCtrl->adRetryCount, 0);  // unparseable global value is 0, and inherited
    EXPECT_TRUE(config->mBannerCtrl->IsEnabled());
    EXPECT_EQ(config->mVideoCtrl->adRequestTimeOut, 40);
    EXPECT_FALSE(config->mVideoCtrl->IsEnabled());
    EXPECT_EQ(config->mNgsCtrl->adRequestTimeOut, 10);  // absent section inherits too
}

// Both keys exist in the config, yet the server cannot set them: the version stays 0 although "12"
// was sent.
TEST(ServerForm, VersionAndTotalImpressionAreNotRead) {
    auto config = WorkerTaskParse::ParseJson(R"({"version":"12","log_ctrl":"{ad_total_impression=1}{ad_config=1}"})");
    ASSERT_TRUE(config);
    EXPECT_EQ(config->mVersion, 0);
    EXPECT_EQ(config->mLogCtrl->adTotalImpression, 0);
    EXPECT_EQ(config->mLogCtrl->adConfig, 1);
    EXPECT_EQ(config->mLogCtrl->adPosition, 1);  // default kept
}

TEST(ServerForm, IdSectionsParsePositions) {
    auto config = WorkerTaskParse::ParseJson(
        R"({"admob_position_mediation_full_ids":"{count=2}{pos1= a;b;;c,full }",
            "admob_position_mediation_video_ids":"{pos1=a,b,c}",
            "admob_position_mediation_banner_ids_test":"{pos1=t1,banner}"})");
    ASSERT_TRUE(config);
    // count is taken as sent and not matched against the list, which holds four ids here.
    EXPECT_EQ(config->mAdmobPositionFullIds->count, 2);
    EXPECT_EQ(config->GetAdmobFullAdIds(false), (std::vector<std::string>{"a", "b", "", "c"}));
    EXPECT_EQ(config->mAdmobPositionFullIds->idPosition->name, "full");
    // "a,b,c" has three comma parts, so this section has no ids, and the getter returns an empty
    // result.
    EXPECT_FALSE(config->GetAdmobVideoAdIds(false));
    // The flag chooses between the test and the live slot. Neither falls back to the other, so the
    // live banner ids stay empty.
    EXPECT_EQ(config->GetAdmobBannerAdIds(true), (std::vector<std::string>{"t1"}));
    EXPECT_FALSE(config->GetAdmobBannerAdIds(false));
}

TEST(ServerForm, NothingOrFailure) {
    EXPECT_FALSE(WorkerTaskParse::ParseJson(""));
    EXPECT_FALSE(WorkerTaskParse::ParseJson("  \n"));
    EXPECT_FALSE(WorkerTaskParse::ParseJson("null"));
    // One bad member is enough to refuse the whole answer; no partly filled config comes back.
    const char* failing[] = {
        "{",  // truncated
        "not json",
        "[1,2]",                                                      // not an object
        R"({"ad_ctrl":{"exe":"1"}})",                                 // object member
        R"({"ngs_ctrl":["{exe=1}"]})",                                // array member
        R"({"ad_ctrl":"x}{exe=1}"})",                                 // brace parse
        "{\"ad_ctrl\":\"\xff\xfe\"}",                                 // not UTF-8
        R"({"recommend_json":"{recommend_json={\"appId\":\"x\"}"})",  // not an array
        // A list of apps always holds "}", which cuts the group: the JSON is then incomplete.
        R"({"recommend_json":"{recommend_json=[{\"appId\":\"x\",\"isFull\":true}]}"})",
    };
    for (const char* text : failing) EXPECT_THROW(WorkerTaskParse::ParseJson(text), AdConfigError) << text;
}

// FromJson turns scalars into text before any group is parsed. 7 becomes "7", true becomes "True"
// with a capital, and null leaves the member unset.
TEST(ServerForm, NumbersAndBooleansAreText) {
    auto simple = AdConfigSimple::FromJson(R"({"version":7,"ad_ctrl":true,"ngs_ctrl":null})");
    ASSERT_TRUE(simple);
    EXPECT_EQ(simple->mVersion, "7");
    EXPECT_EQ(simple->mAdCtrl, "True");
    EXPECT_FALSE(simple->mNgsCtrl);
}

// "[]" contains no "}", so the group stays whole and the list reaches the JSON parser complete.
TEST(ServerForm, EmptyRecommendListIsAccepted) {
    auto config = WorkerTaskParse::ParseJson(R"({"recommend_json":"{recommend_json=[]}"})");
    ASSERT_TRUE(config);
    EXPECT_EQ(config->mRecommendJson, "[]");
    EXPECT_TRUE(config->mRecommendDictionary.empty());
}

TEST(ServerForm, SampleAnswer) {
    std::ifstream in(std::string(SINKHOLE_SOURCE_DIR) + "/tests/adsdk/config/data/server_answer.json");
    std::stringstream text;
    text << in.rdbuf();
    auto config = WorkerTaskParse::ParseJson(text.str());
    // Also catches a sample file that could not be opened: the text is then empty, and ParseJson
    // returns no config for it.
    ASSERT_TRUE(config);
    EXPECT_EQ(config->mAdCtrl->adLoadDelay, 5);
    EXPECT_EQ(config->mBannerCtrl->adMaxCacheCount, 3);
    EXPECT_EQ(config->mNgsCtrl->adLoopIntervalTime, 20);
    EXPECT_EQ(config->mAdCountCtl->fullAdCount, 15);
    EXPECT_EQ(config->GetAdmobFullAdIds(false),
              (std::vector<std::string>{"sandbox/interstitial/1", "sandbox/interstitial/2"}));
    EXPECT_FALSE(config->mOpenAdsCtrl->IsEnabled());
}
