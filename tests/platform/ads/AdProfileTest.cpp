/*
 * Checks how JSON ad profiles are parsed, merged and looked up. Parse and LoadFile return a
 * profile together with a list of problems, and the profile stays usable when that list is not
 * empty, because rejected fields keep their built-in values. Resolve then combines the layers for
 * one format and ad unit id. Most expectations about defaults compare with a freshly built
 * AdProfile instead of fixed numbers.
 */
#include <gtest/gtest.h>

#include "platform/ads/AdProfile.h"

namespace SandboxAds {
namespace {

struct BadCase {
    // Becomes the suffix of the test's name, so gtest needs it to be unique and free of spaces and
    // punctuation.
    const char* name;
    const char* json;
    const char* problemPath;  // part of the one expected problem
};

class BadProfileTest : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadProfileTest, ReportsTheFieldAndKeepsItsDefault) {
    const BadCase& c = GetParam();
    const ProfileLoadResult result = AdProfile::Parse(c.json, "bad.json");
    // Exactly one problem also shows that a single mistake causes no follow-up messages. The check
    // is fatal because the next lines index problems[0].
    ASSERT_EQ(result.problems.size(), 1u) << (result.problems.empty() ? "" : result.problems[0]);
    EXPECT_NE(result.problems[0].find("bad.json"), std::string::npos);
    EXPECT_NE(result.problems[0].find(c.problemPath), std::string::npos) << result.problems[0];
    // Whatever was wrong, the interstitial keeps the built-in behaviour.
    EXPECT_EQ(result.profile.Resolve(AdFormat::Interstitial, "x"), AdProfile().Resolve(AdFormat::Interstitial, "x"));
}

// Each row holds one mistake. 1e999 exceeds the range of a double and is reported as invalid JSON,
// not as a bad fill_rate. Unknown keys count as problems too, and a mistake inside the adapter
// list is located by its index, as in init.adapters[0].
INSTANTIATE_TEST_SUITE_P(
    Table, BadProfileTest,
    ::testing::Values(BadCase{"syntax", R"({"defaults": {)", "not valid JSON"},
                      BadCase{"numberTooBig", R"({"defaults": {"fill_rate": 1e999}})", "not valid JSON"},
                      BadCase{"notObject", R"([1, 2])", "top level must be an object"},
                      BadCase{"rateAboveOne", R"({"defaults": {"fill_rate": 1.5}})", "defaults.fill_rate"},
                      BadCase{"rateText", R"({"defaults": {"fill_rate": "high"}})", "defaults.fill_rate"},
                      BadCase{"rangeReversed", R"({"defaults": {"latency_ms": [900, 100]}})", "defaults.latency_ms"},
                      BadCase{"rangeNegative", R"({"defaults": {"ecpm": -1}})", "defaults.ecpm"},
                      BadCase{"typo", R"({"defaults": {"fil_rate": 0.5}})", "defaults.fil_rate"},
                      BadCase{"zeroWeights", R"({"defaults": {"adapters": {"a": 0}}})", "defaults.adapters"},
                      BadCase{"errorWithoutMessage", R"({"defaults": {"errors": [{"code": 3}]}})", "defaults.errors"},
                      BadCase{"badPrecision", R"({"defaults": {"precision": "Exact"}})", "defaults.precision"},
                      BadCase{"badViewerField", R"({"defaults": {"viewer": {"click": 2}}})", "defaults.viewer.click"},
                      BadCase{"unknownFormat", R"({"formats": {"video": {}}})", "formats.video"},
                      BadCase{"unitNotObject", R"({"ad_units": {"x": 3}})", "ad_units.x"},
                      BadCase{"adapterWithoutName", R"({"init": {"adapters": [{"ready_rate": 1}]}})",
                              "init.adapters[0]"},
                      BadCase{"unknownTopKey", R"({"fillrate": 1})", "fillrate"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(AdProfileTest, BadFieldDoesNotSpoilItsNeighbours) {
    const ProfileLoadResult result = AdProfile::Parse(
        R"({"defaults": {"fill_rate": 7, "latency_ms": [10, 20], "viewer": {"click": 9, "watch_to_end": 0.5}}})");
    // The two problems are fill_rate 7 and viewer.click 9. The latency range and watch_to_end next
    // to them are still taken, so a bad field is dropped alone, even inside the nested viewer
    // object.
    EXPECT_EQ(result.problems.size(), 2u);
    const AdUnitBehaviour b = result.profile.Resolve(AdFormat::Rewarded, "r");
    EXPECT_EQ(b.fillRate, AdProfile().Resolve(AdFormat::Rewarded, "r").fillRate);
    EXPECT_EQ(b.latencyMs, (ValueRange{10, 20}));
    EXPECT_EQ(b.viewer.watchToEnd, 0.5);
    EXPECT_EQ(b.viewer.click, ViewerBehaviour{}.click);
}

TEST(AdProfileTest, LayersApplyFromGeneralToSpecific) {
    const ProfileLoadResult result = AdProfile::Parse(R"({
        "defaults": {"fill_rate": 0.1, "ecpm": 1},
        "formats": {"interstitial": {"fill_rate": 0.2}},
        "ad_units": {
            "sandbox/interstitial/7": {"fill_rate": 0.9},
            "sandbox/*/7": {"ecpm": 3, "fill_rate": 0.5},
            "sandbox/*": {"ecpm": 2, "fill_rate": 0.4},
            "sandbox/interstitial/?": {"latency_ms": 42}
        }})");
    ASSERT_TRUE(result.ok()) << result.problems.front();
    const AdProfile& p = result.profile;
    // Exact id beats every pattern; the longer pattern beats the shorter whatever the file order.
    const AdUnitBehaviour exact = p.Resolve(AdFormat::Interstitial, "sandbox/interstitial/7");
    EXPECT_EQ(exact.fillRate, 0.9);
    EXPECT_EQ(exact.ecpm, (ValueRange{3, 3}));
    EXPECT_EQ(exact.latencyMs, (ValueRange{42, 42}));
    EXPECT_EQ(p.Resolve(AdFormat::Interstitial, "sandbox/interstitial/8").fillRate, 0.4);
    EXPECT_EQ(p.Resolve(AdFormat::Interstitial, "other").fillRate, 0.2);
    EXPECT_EQ(p.Resolve(AdFormat::Banner, "other").fillRate, 0.1);
    EXPECT_EQ(p.Resolve(AdFormat::Banner, "other").ecpm, (ValueRange{1, 1}));
}

TEST(AdProfileTest, GlobMatchesWholeIds) {
    struct Case {
        const char* pattern;
        const char* text;
        bool match;
    };
    // A star may stand for nothing and may span slashes, while a question mark takes exactly one
    // character. The whole text has to fit: axxbyy fails a*b*c because no c is left for the end.
    for (const Case& c : {Case{"sandbox/interstitial/*", "sandbox/interstitial/1", true},
                          Case{"sandbox/interstitial/*", "sandbox/interstitial/", true},
                          Case{"sandbox/interstitial/*", "sandbox/rewarded/1", false},
                          Case{"sandbox/rewarded/*", "sandbox/rewarded_interstitial/1", false},
                          Case{"*/1", "sandbox/banner/1", true}, Case{"a?c", "abc", true}, Case{"a?c", "abbc", false},
                          Case{"a*b*c", "axxbyyc", true}, Case{"a*b*c", "axxbyy", false}})
        EXPECT_EQ(AdProfile::GlobMatch(c.pattern, c.text), c.match) << c.pattern << " ~ " << c.text;
}

TEST(AdProfileTest, InitAdaptersKeepTheMainAdapterFirst) {
    const ProfileLoadResult result = AdProfile::Parse(R"({"init": {"latency_ms": 5, "adapters": [
        {"class_name": "sandbox.mediation.UnityAdsAdapter", "ready_rate": 0},
        {"class_name": "x.Other"}]}})");
    ASSERT_TRUE(result.ok()) << result.problems.front();
    const auto& adapters = result.profile.InitAdapters();
    // The JSON names two adapters; the main one is added in front although the list leaves it out.
    // x.Other gives no latency and takes the 5 set for init as a whole.
    ASSERT_EQ(adapters.size(), 3u);
    EXPECT_EQ(adapters[0].className, AdProfile::kMainAdapterClassName);
    EXPECT_EQ(adapters[1].readyRate, 0.0);
    EXPECT_EQ(adapters[2].latencyMs, (ValueRange{5, 5}));
}

TEST(AdProfileTest, ShippedProfilesLoadWithoutProblems) {
    for (const char* file : {"assets/ads/sandbox_profile.json", "assets/ads/nofill_profile.json"}) {
        const ProfileLoadResult result = AdProfile::LoadFile(std::string(SINKHOLE_SOURCE_DIR) + "/" + file);
        EXPECT_TRUE(result.ok()) << file << ": " << (result.problems.empty() ? "" : result.problems[0]);
    }
    const AdProfile shipped =
        AdProfile::LoadFile(std::string(SINKHOLE_SOURCE_DIR) + "/assets/ads/sandbox_profile.json").profile;
    // These values are tied to the shipped asset file, so a change there has to be matched here.
    EXPECT_EQ(shipped.Resolve(AdFormat::Rewarded, "sandbox/rewarded/1").fillRate, 0.95);
    EXPECT_EQ(shipped.Resolve(AdFormat::Rewarded, "sandbox/rewarded/1").reward.type, "revive");
    const AdProfile nofill =
        AdProfile::LoadFile(std::string(SINKHOLE_SOURCE_DIR) + "/assets/ads/nofill_profile.json").profile;
    EXPECT_EQ(nofill.Resolve(AdFormat::AppOpen, "sandbox/open/1").fillRate, 0.0);
}

TEST(AdProfileTest, MissingFileGivesDefaultsAndAMessage) {
    const ProfileLoadResult result = AdProfile::LoadFile("/nonexistent/profile.json");
    ASSERT_EQ(result.problems.size(), 1u);
    EXPECT_NE(result.problems[0].find("cannot be read"), std::string::npos);
    EXPECT_EQ(result.profile.Resolve(AdFormat::Banner, "b"), AdProfile().Resolve(AdFormat::Banner, "b"));
}

}  // namespace
}  // namespace SandboxAds
