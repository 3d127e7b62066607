#include "adsdk/utils/Utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace VelomarkAds;

TEST(Utf8ToLower, EveryLetterHasItsSimpleLowerCaseAndMalformedBytesStay) {
    struct Case {
        std::string text, lower;
    };
    const Case cases[] = {
        {"ABC xyz 09_/", "abc xyz 09_/"},
        {"ÀÉÎÕÜ Ÿ", "àéîõü ÿ"},  // Latin-1 and the odd one out of it (U+0178)
        {"ĀĂĄ Ǆ", "āăą ǆ"},      // alternating pairs; a title-case digraph
        {"ΑΒΓ Σ", "αβγ σ"},
        {"ПРИВЕТ", "привет"},
        {"İ", "i"},                              // simple mapping: no combining dot
        {"Ꭰ", "ꭰ"},                            // Cherokee: lower case far above the upper
        {"𐐀", "𐐨"},                              // outside the basic plane
        {"图片 ß ǅ", "图片 ß ǆ"},                // no case, already lower; title case goes to lower
        {"\xC3 A \xE2\x82", "\xC3 a \xE2\x82"},  // truncated sequences are kept byte for byte
        {"\xEF\xBF\xBD", "\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) EXPECT_EQ(Utf8::ToLower(c.text), c.lower) << c.text;
    EXPECT_EQ(Utf8::ToLower(U'Z'), U'z');
    EXPECT_EQ(Utf8::ToLower(U'z'), U'z');
    EXPECT_EQ(Utf8::ToLower(char32_t{0x10FFFF}), char32_t{0x10FFFF});
}

}  // namespace
