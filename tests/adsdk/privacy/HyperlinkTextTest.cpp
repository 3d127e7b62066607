/*
 * Checks that HyperlinkText strips link markup from its text, lays out the rest and maps a tap
 * back to a link name. The fixture builds one link text on a canvas and replaces the URL launcher,
 * so an opened address lands in a list instead of a browser. The tap tests call Lay() first,
 * because GlyphCentre() reads the output text and glyph boxes of that layout to find the point
 * passed to ClickAt().
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "adsdk/core/AdAppHelper.h"
#include "adsdk/privacy/HyperlinkText.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/render/Font.h"
#include "engine/services/Application.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace {

using VelomarkAds::AdAppHelper;
using VelomarkAds::HyperlinkText;

class HyperlinkTextTest : public ::testing::Test {
protected:
    // Loaded once and shared by the whole suite. release() gives up the smart pointer's ownership,
    // so TearDownTestSuite has to delete the font.
    static void SetUpTestSuite() { font_ = Font::Load(Font::DefaultFontFiles()).release(); }
    static void TearDownTestSuite() {
        delete font_;
        font_ = nullptr;
    }
    void SetUp() override {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so Lay() never
        // dereferences a null font.
        ASSERT_NE(font_, nullptr) << "the default font must be installed";
        Engine::ResetForTests();
        AdAppHelper::SetTermPrivacyUrl("https://example.test/terms", "https://example.test/privacy");
        Application::SetUrlLauncher([this](const std::string& url) {
            opened.push_back(url);
            return true;
        });
        GameObject* canvas = GameObject::Create("Canvas");
        canvas->AddComponent<UI::Canvas>();
        GameObject* go = GameObject::Create("GText", canvas);
        link = go->AddComponent<HyperlinkText>();
        link->rectTransform()->sizeDelta = {1000, 400};
        // Best fit is off so that the glyphs keep the set size of 40 and are not scaled to the
        // rect.
        link->bestFit = false;
        link->fontSize = 40;
        link->alignment = UI::TextAnchor::UpperLeft;
    }
    void TearDown() override {
        // The launcher captured `this`, which dies with the test, so it must not stay installed.
        Application::SetUrlLauncher(nullptr);
        Engine::ResetForTests();
    }
    void Lay(const std::string& text) {
        link->text = text;
        link->LayoutLinks(*font_);
    }
    // Centre of the drawn glyph of the `n`-th occurrence's first byte of `piece` in the output.
    Vector2 GlyphCentre(const std::string& piece) const {
        // Finds the first occurrence only, so a piece should be unique in the output. Offsets
        // count bytes, not characters; a piece that is absent matches no glyph and ends in the
        // failure below.
        std::size_t at = link->m_OutputText.find(piece);
        for (const auto& g : link->glyphBoxes()) {
            if (g.byteOffset == at) return {g.rect.x + g.rect.width * 0.5f, g.rect.y + g.rect.height * 0.5f};
        }
        ADD_FAILURE() << "no glyph for " << piece;
        return {};
    }

    static inline Font* font_ = nullptr;
    HyperlinkText* link = nullptr;
    std::vector<std::string> opened;
};

TEST_F(HyperlinkTextTest, OutputTextDropsMarkupAndIndexesFourVerticesPerCodePoint) {
    struct Case {
        std::string text, output;
        // Both ends are inclusive vertex numbers. In "see terms!" the link starts after 4
        // characters, at 4 * 4 = 16, and its last letter is the ninth character, ending at 9 * 4 -
        // 1 = 35. A Chinese character takes three bytes in UTF-8 but counts once, so two of them
        // before a link give 8.
        std::vector<std::pair<int, int>> indices;  // startIndex, endIndex per link
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"plain text, no links", "plain text, no links", {}, {}},
        {"see <a href=term_link>terms</a>!", "see terms!", {{16, 35}}, {"term_link"}},
        {"隐私<a href=policy_link>政策</a>和<a href=x>条款</a>",
         "隐私政策和条款",
         {{8, 15}, {20, 27}},
         {"policy_link", "x"}},
        {"open <a href=term_link>never closed", "open <a href=term_link>never closed", {}, {}},
        {"<a href=a>one\ntwo</a>", "one\ntwo", {{0, 27}}, {"a"}},  // the dot matches line breaks
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The cases share one component, so each call also has to replace the link list of the
        // case before: the unclosed link expects none right after a case with two.
        EXPECT_EQ(link->GetOutputText(c.text), c.output);
        ASSERT_EQ(link->m_HrefInfos.size(), c.indices.size());
        for (std::size_t i = 0; i < c.indices.size(); ++i) {
            EXPECT_EQ(link->m_HrefInfos[i].startIndex, c.indices[i].first);
            EXPECT_EQ(link->m_HrefInfos[i].endIndex, c.indices[i].second);
            EXPECT_EQ(link->m_HrefInfos[i].name, c.names[i]);
        }
    }
}

TEST_F(HyperlinkTextTest, EachTapOpensOnlyTheDocumentOfTheLinkUnderIt) {
    Lay("Read the <a href=term_link>Terms</a> and the <a href=policy_link>Policy</a> now");
    EXPECT_EQ(link->m_OutputText, "Read the Terms and the Policy now");
    ASSERT_EQ(link->m_HrefInfos.size(), 2u);
    EXPECT_EQ(link->m_HrefInfos[0].boxes.size(), 1u);
    EXPECT_EQ(link->ClickAt(GlyphCentre("Terms")), "term_link");
    EXPECT_EQ(opened, std::vector<std::string>{"https://example.test/terms"});
    EXPECT_EQ(link->ClickAt(GlyphCentre("Policy")), "policy_link");
    EXPECT_EQ(link->ClickAt(GlyphCentre("now")), "");
    EXPECT_EQ(link->ClickAt(GlyphCentre("Read")), "");
    // Still two entries: the taps on plain text opened nothing.
    EXPECT_EQ(opened, (std::vector<std::string>{"https://example.test/terms", "https://example.test/privacy"}));
}

TEST_F(HyperlinkTextTest, LinkWrappedOverTwoLinesHasTwoBoxesAndBothOpen) {
    Lay("Accept the <a href=policy_link>privacy\npolicy</a> first");
    ASSERT_EQ(link->m_HrefInfos.size(), 1u);
    ASSERT_EQ(link->m_HrefInfos[0].boxes.size(), 2u);
    EXPECT_EQ(link->ClickAt(GlyphCentre("privacy")), "policy_link");
    EXPECT_EQ(link->ClickAt(GlyphCentre("policy")), "policy_link");
    EXPECT_EQ(opened.size(), 2u);
    // Below the second line nothing is hit.
    const Rect2D& second = link->m_HrefInfos[0].boxes[1];
    Rect2D r = link->rectTransform()->ScreenRect();
    // Link boxes are relative to the text's rect, so its screen position is added. Here y grows
    // upwards, and x stays 2 units inside the box so that only the height makes the tap miss.
    EXPECT_EQ(link->ClickAt({r.x + second.x + 2, r.y + second.y - 30}), "");
}

TEST_F(HyperlinkTextTest, OtherLinkNamesAreHitButOpenNothing) {
    Lay("<a href=shop_link>Shop</a>");
    // The name comes back for any link that is hit, so the caller can still act on it when no
    // document belongs to it.
    EXPECT_EQ(link->ClickAt(GlyphCentre("Shop")), "shop_link");
    EXPECT_TRUE(opened.empty());
}

TEST_F(HyperlinkTextTest, DrawsTheTextWithoutMarkupAndKeepsItsOwnText) {
    const std::string source = "x <a href=term_link>y</a>";
    Lay(source);
    EXPECT_EQ(link->text, source);
    std::string drawn;
    // The joined bytes equal "x y" only if the space has a glyph box too and the boxes follow the
    // order of the text.
    for (const auto& g : link->glyphBoxes()) drawn += link->m_OutputText.substr(g.byteOffset, g.byteLength);
    EXPECT_EQ(drawn, "x y");
    // Changing the text refreshes the output on the next layout.
    Lay("z");
    EXPECT_EQ(link->m_OutputText, "z");
    EXPECT_TRUE(link->m_HrefInfos.empty());
}

}  // namespace
