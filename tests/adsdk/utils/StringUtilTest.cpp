/*
 * Checks the MD5 text of a string against known digests, and that the string's length, not a zero
 * byte, marks where it ends.
 */
#include "adsdk/utils/StringUtil.h"

#include <string>

#include <gtest/gtest.h>

namespace {

using VelomarkAds::StringUtil;

TEST(StringUtilTest, Md5IsLowerCaseHexOfTheUtf8Bytes) {
    struct Case {
        std::string input;
        std::string md5;
    };
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"The quick brown fox jumps over the lazy dog", "9e107d9d372bb6826bd81d3542a419d6"},
        {"https://cdn.example.com/img/banner.png", "a000c41feaba060b2d1c3eca4d1a3012"},
        {"主_游戏结束", "02a3ce5cf1f2af0b087979f3f4bcfed9"},
    };
    for (const Case& c : cases) EXPECT_EQ(StringUtil::GetMD5WithString(c.input), c.md5) << c.input;
}

TEST(StringUtilTest, Md5HandlesEmbeddedZeroBytes) {
    // The length of 3 keeps the zero and the "b". Without it the constructor would stop at the
    // zero, and the comparison with "a" below would hash equal inputs.
    const std::string withZero("a\0b", 3);
    const std::string md5 = StringUtil::GetMD5WithString(withZero);
    // Sixteen digest bytes at two digits each make 32 characters.
    EXPECT_EQ(md5.size(), 32u);
    EXPECT_NE(md5, StringUtil::GetMD5WithString("a"));
    EXPECT_EQ(md5.find_first_not_of("0123456789abcdef"), std::string::npos);
}

}  // namespace
