/*
 * Checks the ad configuration model in memory: the values a fresh AdConfig starts with, how a
 * position text becomes ids and a name, which members count for equality, and how the recommend
 * JSON becomes app entries with links. The table-driven tests build new objects for each case, so
 * no case sees the changes of another. RecommendJsonTest differs: the Android plugin and the link
 * settings are process-wide, so its fixture sets them before each test and resets them afterwards.
 */
#include <gtest/gtest.h>

#include <functional>

#include "adsdk/api/AdFormat.h"
#include "adsdk/api/AdType.h"
#include "adsdk/config/AdConfig.h"
#include "platform/android/TestAndroidPlugin.h"

using namespace VelomarkAds;

TEST(AdConfig, DefaultsOfEverySection) {
    AdConfig c;
    ASSERT_TRUE(c.mAdCtrl && c.mBannerCtrl && c.mNgsCtrl && c.mVideoCtrl && c.mRecommendCtrl && c.mOpenAdsCtrl &&
                c.mRewardFullCtrl && c.mAdCountCtl && c.mLogCtrl);
    // IdsSlots pairs each key with a pointer to member, so one loop reaches the live and the test
    // slots alike. The ASSERT comes first because the next two checks go through the section
    // pointer.
    for (const auto& slot : AdConfig::IdsSlots()) {
        ASSERT_TRUE(c.*slot.member) << slot.key;
        EXPECT_EQ((c.*slot.member)->count, 0);
        EXPECT_FALSE((c.*slot.member)->pos1);
    }
    EXPECT_EQ(c.mAdCtrl->adRetryCount, 1000);
    EXPECT_EQ(c.mAdCtrl->bannerSwitchTime, 30000);
    EXPECT_EQ(c.mAdCtrl->bannerAutoRefreshMaxWaiteTime, 35);
    EXPECT_EQ(c.mAdCountCtl->recommendAdInterval, 1000);
    // One sum stands for five switches that start at 1. If it fails, it does not tell which
    // default has changed.
    EXPECT_EQ(c.mLogCtrl->adPosition + c.mLogCtrl->adPositionFull + c.mLogCtrl->adPositionVideo +
                  c.mLogCtrl->adInitStatus + c.mLogCtrl->adNetWorkStatus,
              5);
    EXPECT_EQ(c.mLogCtrl->adStatistics, 0);
    EXPECT_FALSE(c.mBannerCtrl->IsEnabled());
    EXPECT_FALSE(c.mRecommendJson);
    EXPECT_EQ(c.mVersion, 0);
    EXPECT_TRUE(c.mRecommendDictionary.empty());
}

// ParsePosIds trims the text, splits it at the commas and accepts exactly two parts: the ids,
// split at ";", and the name. "a;b;;c,full" gives four ids, the third one empty, and the name
// "full". "a" has one part and "a,b,c" has three, so neither yields an idPosition.
TEST(BaseAdIds, ParsePosIds) {
    struct Case {
        std::optional<std::string> pos1;
        std::optional<std::vector<std::string>> ids;
        std::string name;
    };
    const Case cases[] = {
        {"a;b;;c,full", std::vector<std::string>{"a", "b", "", "c"}, "full"},
        {"  A;B,full\n", std::vector<std::string>{"A", "B"}, "full"},
        {"only,x", std::vector<std::string>{"only"}, "x"},
        {" a ; b ,n", std::vector<std::string>{"a ", " b "}, "n"},  // only the whole text is trimmed
        {",n", std::vector<std::string>{""}, "n"},
        {"a;b,", std::vector<std::string>{"a", "b"}, ""},
        {"a,b,c", std::nullopt, ""},
        {"a", std::nullopt, ""},
        {"", std::nullopt, ""},
        {"   ", std::nullopt, ""},
        {std::nullopt, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        AdConfig::BaseAdIds ids;
        ids.pos1 = c.pos1;
        ids.ParsePosIds();
        // This must stop the test on a mismatch, because the checks below read idPosition without
        // asking again whether it holds a value.
        ASSERT_EQ(ids.idPosition.has_value(), c.ids.has_value()) << c.pos1.value_or("<none>");
        if (c.ids) {
            EXPECT_EQ(ids.idPosition->ids, *c.ids);
            EXPECT_EQ(ids.idPosition->name, c.name);
        }
    }
}

// "broken" has no comma, so the second parse fails and leaves the two ids of "a;b,full" in place.
// A caller that changes pos1 therefore cannot tell from idPosition alone whether the new text was
// accepted.
TEST(BaseAdIds, FailedParseKeepsEarlierList) {
    AdConfig::BaseAdIds ids;
    ids.pos1 = "a;b,full";
    ids.ParsePosIds();
    ids.pos1 = "broken";
    ids.ParsePosIds();
    ASSERT_TRUE(ids.idPosition);
    EXPECT_EQ(ids.idPosition->ids.size(), 2u);
}

// Equality covers the settings, not the state built up around them. The version, the run-time
// counters, the parsed idPosition and the recommend dictionary may differ; pos1, from which
// idPosition is derived, may not.
TEST(AdConfig, EqualsComparesTheSpecifiedMembers) {
    struct Case {
        const char* what;
        std::function<void(AdConfig&)> change;
        bool equal;
    };
    const Case cases[] = {
        {"version", [](AdConfig& c) { c.mVersion = 9; }, true},
        {"run-time counters", [](AdConfig& c) { c.mAdCountCtl->lastDay = 3, c.mAdCountCtl->lastFullShowCount = 4; },
         true},
        {"idPosition",
         [](AdConfig& c) {
             c.mAdmobPositionFullIds->idPosition = AdConfig::IdPosition{"x", {"y"}};
         },
         true},
        {"dictionary", [](AdConfig& c) { c.mRecommendDictionary[RecommendType::Full].push_back(nullptr); }, true},
        {"banner time-out", [](AdConfig& c) { c.mBannerCtrl->adRequestTimeOut = 10; }, false},
        {"reward full share", [](AdConfig& c) { c.mRewardFullCtrl->admob = 1; }, false},
        {"waite time", [](AdConfig& c) { c.mAdCtrl->bannerAutoRefreshMaxWaiteTime = 1; }, false},
        {"total impression switch", [](AdConfig& c) { c.mLogCtrl->adTotalImpression = 1; }, false},
        {"count", [](AdConfig& c) { c.mAdmobPositionVideoIdsTest->count = 1; }, false},
        {"pos1", [](AdConfig& c) { c.mAdmobPositionOpenAdIds->pos1 = "a,b"; }, false},
        {"missing section", [](AdConfig& c) { c.mLogCtrl.reset(); }, false},
        {"recommend json", [](AdConfig& c) { c.mRecommendJson = "[]"; }, false},
        {"interval", [](AdConfig& c) { c.mAdCountCtl->recommendAdInterval = 5; }, false},
        {"show random", [](AdConfig& c) { c.mRecommendCtrl->showRandom = 1; }, false},
    };
    for (const Case& c : cases) {
        AdConfig a, b;
        // Both configs start from the same defaults and only b is changed, so the result depends
        // on that single member.
        c.change(b);
        EXPECT_EQ(a.Equals(b), c.equal) << c.what;
        // The reverse comparison matters most for the missing section, which is then null on the
        // left side instead of the right.
        EXPECT_EQ(b.Equals(a), c.equal) << c.what;
    }
    AdConfig a, b;
    a.mNgsCtrl.reset();
    b.mNgsCtrl.reset();
    EXPECT_TRUE(a.Equals(b));  // two missing sections are equal
    // The cast gives the null a pointer type, like &a below. A null other config compares as
    // unequal.
    EXPECT_FALSE(a.Equals(static_cast<const AdConfig*>(nullptr)));
    EXPECT_TRUE(a.Equals(&a));
}

// Installs a fake Android plugin and known link settings, so that links and installed checks give
// the same results on every machine.
class RecommendJsonTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto plugin = std::make_unique<TestAndroidPlugin>();
        // The pointer is taken before the move, since plugin is empty afterwards. Tests use it to
        // choose the installed apps and to read back the queries.
        android = plugin.get();
        AndroidPlugin::Set(std::move(plugin));
        // The first text becomes the host inside the referrer, the second the value of utm_source,
        // utm_medium and utm_campaign in the expected link below.
        AdConfig::LinkSettings() = {"ref.example.com", "com.velomark.sinkhole"};
    }
    void TearDown() override {
        AndroidPlugin::Set(nullptr);
        AdConfig::LinkSettings() = {};
    }
    TestAndroidPlugin* android = nullptr;
};

// An entry without a linkUrl gets a market link built from its appId, with the referrer
// percent-encoded so that its own "?" and "&" do not split the outer link. An entry that brings a
// linkUrl keeps it.
TEST_F(RecommendJsonTest, BuildsLinksAndFillsBothLists) {
    AdConfig c;
    c.mRecommendJson = R"([{"appId":"com.a","isFull":true,"isUnity":true},
                           {"appId":"com.b","isUnity":true,"linkUrl":"https://keep.me"},
                           {"appId":"com.c"}])";
    const auto list = c.ParseRecommendList();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0]->linkUrl,
              "market://details?id=com.a&referrer=http%3A%2F%2Fref.example.com%3Futm_source%3Dcom.velomark.sinkhole"
              "%26utm_medium%3Dcom.velomark.sinkhole%26utm_campaign%3Dcom.velomark.sinkhole");
    EXPECT_EQ(list[1]->linkUrl, "https://keep.me");
    ASSERT_EQ(c.mRecommendDictionary[RecommendType::Full].size(), 1u);
    ASSERT_EQ(c.mRecommendDictionary[RecommendType::Custom].size(), 2u);
    // An app can stand in both lists, and both then hold the same object, so a change made through
    // one list shows in the other.
    EXPECT_EQ(c.mRecommendDictionary[RecommendType::Full][0], c.mRecommendDictionary[RecommendType::Custom][0]);
    c.ParseRecommendList();  // a second parse appends again
    EXPECT_EQ(c.mRecommendDictionary[RecommendType::Custom].size(), 4u);
}

TEST_F(RecommendJsonTest, RefusesWhatIsNotAListOfApps) {
    const char* bad[] = {R"({"appId":"x"})", "[1]", R"([{"isFull":"yes"}])", "[null]", "[", "\"text\""};
    for (const char* text : bad) {
        AdConfig c;
        c.mRecommendJson = text;
        EXPECT_THROW(c.ParseRecommendList(), AdConfigError) << text;
    }
    // These texts mean that there is nothing to recommend, which is a valid answer: the result is
    // an empty list and no exception.
    for (const char* nothing : {"", "null", "[]"}) {
        AdConfig c;
        c.mRecommendJson = nothing;
        EXPECT_TRUE(c.ParseRecommendList().empty());
    }
}

TEST_F(RecommendJsonTest, InstalledCheckQueriesOneAppPerStep) {
    android->installed = {{"com.a", true}, {"com.b", false}};  // com.b has no launcher entry
    AdConfig c;
    c.mRecommendJson = R"([{"appId":"com.a","isFull":true},{"appId":"com.b","isFull":true},{"appId":""}])";
    std::shared_ptr<AdConfig::InstallCheck> check;
    // The list is handed over through a callback that runs before ParseRecommendJson returns, so
    // check is already set at the ASSERT below.
    c.ParseRecommendJson(
        [&](AdConfig::RecommendList list) { check = std::make_shared<AdConfig::InstallCheck>(std::move(list)); });
    ASSERT_TRUE(check);
    EXPECT_TRUE(check->Step());
    EXPECT_EQ(android->launchQueries, std::vector<std::string>{"com.a"});
    // The check writes isInstall into the same entries that the dictionary holds, so the result is
    // visible here without copying anything back.
    EXPECT_TRUE(c.mRecommendDictionary[RecommendType::Full][0]->isInstall);
    EXPECT_TRUE(check->Step());
    // The first two calls return true and this one false, so a caller can loop on the result of
    // Step.
    EXPECT_FALSE(check->Step());
    EXPECT_TRUE(check->Done());
    EXPECT_FALSE(c.mRecommendDictionary[RecommendType::Full][1]->isInstall);
}

// Numbers without a known meaning, here 6 and 0, give the text "UnKnow", spelled exactly so.
// Formats compare by value: Full equals a new AdFormat made from 1.
TEST(AdTypes, TextForms) {
    EXPECT_EQ(AdType::AdmobRewardFull.ToString(), "ADMOB_REWARDED_INTERSTITIAL");
    EXPECT_EQ(AdType::AdmobOpenAd.mValue, 36);
    EXPECT_EQ(AdType(AdType::TypeAdmobRewardVideo).ToString(), "ADMOB_VIDEO");
    EXPECT_EQ(AdType(6).ToString(), "UnKnow");
    EXPECT_EQ(AdFormat::OpenAd.ToString(), "Open");
    EXPECT_EQ(AdFormat(0).ToString(), "UnKnow");
    EXPECT_TRUE(AdFormat::Full.Equals(AdFormat(1)));
    EXPECT_FALSE(AdFormat::Full.Equals(static_cast<const AdFormat*>(nullptr)));
}
