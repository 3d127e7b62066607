/*
 * Checks that Check::IsEmpty gives one answer across C strings, std::string, standard containers
 * and raw or shared pointers to them. A null pointer counts as empty; otherwise the length of the
 * text or container decides.
 */
#include "adsdk/utils/Check.h"

#include <array>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <gtest/gtest.h>

namespace {

using VelomarkAds::Check;

TEST(CheckTest, NullOrNothingIsEmpty) {
    // Each null has a declared type, so the call is resolved for that pointer type; a bare nullptr
    // would carry none of them.
    const char* nullText = nullptr;
    const std::string* nullString = nullptr;
    const std::vector<int>* nullList = nullptr;
    std::shared_ptr<std::map<std::string, int>> nullMap;
    EXPECT_TRUE(Check::IsEmpty(nullText));
    EXPECT_TRUE(Check::IsEmpty(nullString));
    EXPECT_TRUE(Check::IsEmpty(nullList));
    EXPECT_TRUE(Check::IsEmpty(nullMap));

    EXPECT_TRUE(Check::IsEmpty(""));
    EXPECT_TRUE(Check::IsEmpty(std::string()));
    EXPECT_TRUE(Check::IsEmpty(std::vector<int>()));
    EXPECT_TRUE(Check::IsEmpty(std::map<std::string, int>()));
    EXPECT_TRUE(Check::IsEmpty(std::unordered_map<std::string, int>()));
    EXPECT_TRUE(Check::IsEmpty(std::array<int, 0>()));
}

TEST(CheckTest, OneElementOrCharacterIsNotEmpty) {
    const std::string text = "x";
    const std::vector<int> list{1};
    EXPECT_FALSE(Check::IsEmpty("x"));
    EXPECT_FALSE(Check::IsEmpty(text));
    EXPECT_FALSE(Check::IsEmpty(&text));
    EXPECT_FALSE(Check::IsEmpty(list));
    EXPECT_FALSE(Check::IsEmpty(&list));
    EXPECT_FALSE(Check::IsEmpty(std::map<std::string, int>{{"a", 1}}));
    EXPECT_FALSE(Check::IsEmpty(std::unordered_map<int, int>{{1, 1}}));
    // The single element is a zero, which still counts: the size matters, not the value.
    EXPECT_FALSE(Check::IsEmpty(std::array<int, 1>{}));
    // make_shared passes 1 to the vector's size constructor, which gives one element of value 0.
    EXPECT_FALSE(Check::IsEmpty(std::make_shared<std::vector<int>>(1)));
}

}  // namespace
