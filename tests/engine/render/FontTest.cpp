#include <gtest/gtest.h>

#include "engine/render/Font.h"
#include "engine/render/Renderer.h"

namespace {

struct Utf8Case {
    const char* name;
    std::string bytes;
    std::u32string expected;
};

TEST(Font, DecodesUtf8AndReplacesMalformedBytes) {
    const Utf8Case cases[] = {
        {"ascii", "Ab", U"Ab"},
        {"two byte", "\xC3\xA9", U"\u00E9"},
        {"chinese", "\xE5\x85\xB3\xE5\x8D\xA1", U"\u5173\u5361"},  // 关卡
        {"four byte", "\xF0\x9F\x98\x80", U"\U0001F600"},
        {"cut short", "a\xE5\x85", U"a\uFFFD\uFFFD"},
        {"bad continuation", "\xC3(", U"\uFFFD("},
        {"overlong", "\xC0\xAF", U"\uFFFD\uFFFD"},
        {"surrogate", "\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},
        {"stray continuation", "\x80z", U"\uFFFDz"},
    };
    for (const auto& c : cases) {
        auto got = Font::DecodeUtf8(c.bytes);
        EXPECT_EQ(std::u32string(got.begin(), got.end()), c.expected) << c.name;
    }
}

TEST(Font, LayoutGivesGlyphQuadsAndAdvances) {
    std::string error;
    auto font = Font::Load(Font::DefaultFontFiles(), &error);
    ASSERT_TRUE(font) << error;
    std::vector<Quad2D> quads;
    float w = font->Layout("Hi there", {10, 20}, 32, Color::white(), quads);
    EXPECT_EQ(quads.size(), 7u);  // the space draws nothing
    EXPECT_GT(w, 32.0f);
    EXPECT_FLOAT_EQ(font->MeasureText("Hi there", 32), w);
    EXPECT_NEAR(font->MeasureText("Hi there", 64), 2 * w, 1e-3);
    for (const auto& q : quads) {
        EXPECT_EQ(q.texture, font->atlas());
        EXPECT_GE(q.rect.x, 10.0f - 2.0f);
        EXPECT_LT(q.uvMin.y, q.uvMax.y);
    }
    Font::LineMetrics m = font->Metrics(32);
    EXPECT_NEAR(m.ascent + m.descent, 32.0f, 1e-3);
    // A code point no font has still advances (the missing-glyph box), so layout never collapses.
    EXPECT_GT(font->MeasureText("\xEE\x80\x80", 32), 0.0f);  // U+E000, private use
}

// The game's texts are Chinese; with a CJK fallback font installed they draw as real glyphs.
TEST(Font, ChineseTextUsesTheFallbackFont) {
    auto files = Font::DefaultFontFiles();
    if (files.size() < 2) GTEST_SKIP() << "no CJK font installed (scripts/install-deps.sh adds fonts-wqy-microhei)";
    auto font = Font::Load(files);
    ASSERT_TRUE(font);
    std::vector<Quad2D> quads;
    float w = font->Layout("\xE5\x85\xB3\xE5\x8D\xA1", {0, 0}, 40, Color::white(), quads);  // 关卡
    EXPECT_EQ(quads.size(), 2u);
    EXPECT_GT(w, 60.0f);  // CJK glyphs are about one em wide
}

TEST(Font, MissingFileIsAClearError) {
    std::string error;
    EXPECT_FALSE(Font::Load({"/nonexistent/font.ttf"}, &error));
    EXPECT_NE(error.find("/nonexistent/font.ttf"), std::string::npos);
}

}  // namespace
