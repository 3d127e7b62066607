/*
 * Checks the counters and times kept in Prefs, and the small helpers built on them. Every test
 * gets an empty prefs directory and a manual clock, so elapsed times are exact. Where it matters
 * whether a value has reached the disk, a test opens a second store on the same directory and
 * compares it with what the live prefs return.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "adsdk/api/MobileUtils.h"
#include "adsdk/api/PrefsUtil.h"
#include "adsdk/utils/TimeUtil.h"
#include "engine/core/Clock.h"
#include "engine/services/Prefs.h"
#include "platform/android/TestAndroidPlugin.h"
#include "tests/support/Clocks.h"

using namespace VelomarkAds;

namespace {

class CountersTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() / ("sinkhole-prefs-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        Prefs::Open(dir);
        TimeUtil::SetTimeZoneForTests("UTC");
    }
    void TearDown() override {
        Prefs::Close();
        TimeUtil::SetTimeZoneForTests("");
        std::filesystem::remove_all(dir);
    }
    // Starts at 2024-06-10 06:13:20 UTC. As a member it is in place before SetUp() runs and lasts
    // until after TearDown().
    TestClocks::ManualClockScope clock{Clock::TimePoint{std::chrono::seconds{1718000000}}};
    // What a fresh process would read: only flushed values.
    PrefsStore Reopened() const { return PrefsStore(dir); }

    std::filesystem::path dir;
};

TEST_F(CountersTest, DefaultsAndFlushes) {
    EXPECT_EQ(PrefsUtil::LastDay(), 0);
    EXPECT_EQ(PrefsUtil::FirstEnterDate(), "");
    EXPECT_EQ(PrefsUtil::FirstEnterTime(), 0);
    EXPECT_EQ(PrefsUtil::LastConfigUpdateTime(), 0);

    PrefsUtil::SetFullAdImpression(4);
    // The value does not fit in 32 bits. It is stored as text, which is why the reopened store is
    // asked for a string.
    PrefsUtil::SetLastConfigUpdateTime(-1718000000123);
    PrefsUtil::SetFirstEnterDate("20240610");
    EXPECT_EQ(Reopened().GetInt("full_ad_impression"), 4);
    EXPECT_EQ(Reopened().GetString("last_config_update_time"), "-1718000000123");
    EXPECT_EQ(PrefsUtil::LastConfigUpdateTime(), -1718000000123);
    EXPECT_EQ(Reopened().GetString("first_enter_date"), "20240610");

    PrefsUtil::SetAdFailCountByFormat(AdFormat::OpenAd, 3);  // written, not flushed
    EXPECT_EQ(PrefsUtil::GetAdFailCountByFormat(AdFormat::OpenAd), 3);
    EXPECT_FALSE(Reopened().HasKey("Open_fail_count"));
    PrefsUtil::SetAdPosByFormat(AdFormat::Full, 2);
    EXPECT_EQ(Reopened().GetInt("Full_ad_pos"), 2);
    EXPECT_EQ(Reopened().GetInt("Open_fail_count"), 3);  // flushed along with the next save
    // Nothing was stored for Video, so the caller's default of 5 comes back.
    EXPECT_EQ(PrefsUtil::GetAdPosByFormat(AdFormat::Video, 5), 5);
    // Format 9 has no key name of its own: reading gives the default, and writing goes to the
    // shared "UnKnow" prefix.
    EXPECT_EQ(PrefsUtil::GetAdPosByFormat(AdFormat(9), 1), 1);
    PrefsUtil::SetAdFillCountByFormat(AdFormat(9), 8);
    EXPECT_EQ(Reopened().GetInt("UnKnow_fill_count"), 8);
}

TEST_F(CountersTest, ConsentAlwaysReadsAgreed) {
    // The setter has no effect on what is read back, and the plugin is told "agreed" as well when
    // the notification index is saved.
    PrefsUtil::SetAgreeTermsAndPrivacy(false);
    EXPECT_TRUE(PrefsUtil::AgreeTermsAndPrivacy());
    auto plugin = std::make_unique<TestAndroidPlugin>();
    // Ownership moves into AndroidPlugin::Set(), so this raw pointer may be used only until the
    // plugin is replaced at the end.
    TestAndroidPlugin* android = plugin.get();
    AndroidPlugin::Set(std::move(plugin));
    PrefsUtil::SaveNextNotificationMsgIndex();
    EXPECT_TRUE(android->privacyAgree);
    AndroidPlugin::Set(nullptr);
}

TEST_F(CountersTest, SixtyFourBitTextRule) {
    struct Case {
        const char* text;
        std::int64_t value;
    };
    // Spaces around the number and a plus sign are accepted. Trailing letters, an exponent or an
    // empty text give 0, and so does overflow: one above INT64_MAX reads as 0, not as the largest
    // value.
    const Case cases[] = {{"1718000000123", 1718000000123},
                          {" -5 ", -5},
                          {"+9", 9},
                          {"", 0},
                          {"12ab", 0},
                          {"1e5", 0},
                          {"9223372036854775807", INT64_MAX},
                          {"-9223372036854775808", INT64_MIN},
                          {"9223372036854775808", 0},
                          {"99999999999999999999999", 0}};
    for (const Case& c : cases) EXPECT_EQ(PrefsUtil::ParseInt64(c.text), c.value) << c.text;
    Prefs::SetString("first_enter_time", "not a number");
    EXPECT_EQ(PrefsUtil::FirstEnterTime(), 0);
}

TEST_F(CountersTest, DoublesRoundTripAndDamagedTextReadsZero) {
    for (double v : {0.1, 1718000000.123456, -2.5e-300, 1e20}) {
        MobileUtils::SetDouble("d", v);
        // Compared exactly, so the stored text must keep enough digits to restore the same double.
        EXPECT_EQ(MobileUtils::GetDouble("d"), v);
    }
    // The default applies only to a missing key. Text that is present but damaged gives 0.0, even
    // with a default of 7.0.
    EXPECT_EQ(MobileUtils::GetDouble("missing", 4.5), 4.5);
    for (const char* damaged : {"", "abc", "1.5x", "1,5"}) {
        Prefs::SetString("d", damaged);
        EXPECT_EQ(MobileUtils::GetDouble("d", 7.0), 0.0) << damaged;
    }
}

TEST_F(CountersTest, ActionAvailability) {
    EXPECT_EQ(MobileUtils::GetActionDeltaTime("spin"), 0.0);
    // With true as the last argument, an action never seen before is available at once and no time
    // is stored. With false, the first question answers no and stores the time from which the 60 s
    // count.
    EXPECT_TRUE(MobileUtils::IsActionAvailable("gift", 60, true));
    EXPECT_FALSE(Prefs::HasKey("gift_time"));

    EXPECT_FALSE(MobileUtils::IsActionAvailable("spin", 60, false));
    EXPECT_TRUE(Prefs::HasKey("spin_time"));
    Clock::Get().Advance(std::chrono::milliseconds{59'900});
    EXPECT_FALSE(MobileUtils::IsActionAvailable("spin", 60, false));  // 59.9 s truncates to 59
    Clock::Get().Advance(std::chrono::milliseconds{100});
    EXPECT_TRUE(MobileUtils::IsActionAvailable("spin", 60, false));
    // Still 60 s after the positive answer, so asking does not restart the count; the caller has
    // to do that.
    EXPECT_NEAR(MobileUtils::GetActionDeltaTime("spin"), 60.0, 1e-6);
}

// Two elements must come back swapped, which allows an exact check. For six the order is random,
// so only the contents are compared after sorting.
TEST_F(CountersTest, ShuffleNeverDrawsTheLastIndex) {
    std::vector<std::string> two{"a", "b"};
    EXPECT_EQ(MobileUtils::Shuffle(two), (std::vector<std::string>{"b", "a"}));
    std::vector<int> one{1}, none;
    EXPECT_EQ(MobileUtils::Shuffle(one), std::vector<int>{1});
    EXPECT_TRUE(MobileUtils::Shuffle(none).empty());
    std::vector<int> many{1, 2, 3, 4, 5, 6};
    auto sorted = MobileUtils::Shuffle(many);
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<int>{1, 2, 3, 4, 5, 6}));  // a permutation
}

TEST_F(CountersTest, PackagedAssetsAddress) {
    const std::string path = MobileUtils::GetStreamingAssetsPath();
    EXPECT_EQ(path.rfind("file://", 0), 0u);
    EXPECT_TRUE(std::filesystem::exists(path.substr(7) + "/VelomarkAds/Data/android_config.json")) << path;
}

}  // namespace
