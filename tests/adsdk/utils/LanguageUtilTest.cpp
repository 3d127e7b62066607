/*
 * Checks how a system language becomes a two-letter language code and a country code. The first
 * test goes through the language set on Application, the second passes a value straight in, and
 * the third walks the whole table.
 */
#include "adsdk/utils/LanguageUtil.h"

#include <set>
#include <string>

#include <gtest/gtest.h>

#include "engine/services/Application.h"

namespace {

using VelomarkAds::LanguageUtil;

class LanguageUtilTest : public ::testing::Test {
protected:
    // The language set on Application outlives a test, so it is cleared here before the next one
    // starts.
    void TearDown() override { Application::SetSystemLanguage(std::nullopt); }
};

TEST_F(LanguageUtilTest, SystemLanguageSplitsIntoLanguageAndCountry) {
    struct Case {
        SystemLanguage language;
        std::string iso;
        std::string country;
    };
    // Plain Chinese gives the same pair as the simplified form, and Unknown yields "zz" with "US".
    const Case cases[] = {
        {SystemLanguage::Unknown, "zz", "US"},           {SystemLanguage::ChineseTraditional, "zh", "TW"},
        {SystemLanguage::ChineseSimplified, "zh", "CN"}, {SystemLanguage::Chinese, "zh", "CN"},
        {SystemLanguage::Portuguese, "pt", "PT"},        {SystemLanguage::English, "en", "US"},
        {SystemLanguage::SerboCroatian, "sr", "RS"},     {SystemLanguage::Norwegian, "no", "NO"},
    };
    for (const Case& c : cases) {
        Application::SetSystemLanguage(c.language);
        EXPECT_EQ(LanguageUtil::Get2LetterIsoCodeFromSystemLanguage(), c.iso) << SystemLanguageName(c.language);
        EXPECT_EQ(LanguageUtil::Get2LetterCountryCodeFromSystemLanguage(), c.country) << SystemLanguageName(c.language);
    }
}

TEST_F(LanguageUtilTest, LanguageOutsideTheTableFallsBackToEnUs) {
    // The expected fallback "EN" is upper case, unlike the "en" of the English row above.
    const auto outside = static_cast<SystemLanguage>(1000);
    EXPECT_EQ(LanguageUtil::Get2LetterIsoCode(outside), "EN");
    EXPECT_EQ(LanguageUtil::Get2LetterCountryCode(outside), "US");
}

TEST_F(LanguageUtilTest, TableHasFortyThreeWellFormedRows) {
    const auto& codes = LanguageUtil::CountryCodes();
    EXPECT_EQ(codes.size(), 43u);
    for (const auto& [language, code] : codes) {
        // This must stop the test on failure, because the next line reads index 2. A code such as
        // "en-US" has five characters with the dash there.
        ASSERT_EQ(code.size(), 5u) << code;
        EXPECT_EQ(code[2], '-') << code;
    }
}

}  // namespace
