/*
 * Checks what widgets hand to the renderer: radial and cropped fills, shadows, group alpha, text
 * boxes, animated poses and the batching of a canvas. Many tests build widgets with the shared
 * fixture, run a frame and read the quads and batches that the null renderer recorded. Radial
 * fill, text layout and key sampling are called directly, with no frame. Tests that need glyphs
 * skip themselves where no font is found.
 */
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Transform.h"
#include "engine/render/Font.h"
#include "engine/ui/Animator.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "tests/engine/ui/UiFixture.h"

namespace {

// Overlapping quads count twice, so a fill whose pieces overlap also misses its expected area.
float Area(const std::vector<Quad2D>& quads) {
    float a = 0;
    for (const Quad2D& q : quads) a += q.rect.width * q.rect.height;
    return a;
}

bool Covers(const std::vector<Quad2D>& quads, float x, float y) {
    for (const Quad2D& q : quads) {
        // Left and bottom edges count as inside, right and top edges do not, so a point on a
        // shared edge belongs to one quad only.
        if (x >= q.rect.x && x < q.rect.x + q.rect.width && y >= q.rect.y && y < q.rect.y + q.rect.height) return true;
    }
    return false;
}

TEST(ImageRadialFill, CoversTheSweptFractionFromTheOrigin) {
    const Rect2D rect{0, 0, 200, 200};
    // Each eighth of a turn sweeps an equal triangle of a square.
    for (float amount : {0.0f, 0.125f, 0.25f, 0.375f, 0.5f, 0.625f, 0.875f, 1.0f}) {
        std::vector<Quad2D> quads;
        UI::Image::RadialQuads(rect, {}, Color::white(), amount, UI::Image::RadialTop, true, 1.0f, quads);
        // The full square is 40000, so an eighth must give about 5000. The slack of 160 is there
        // because upright rectangles can only approximate a slanted edge.
        EXPECT_NEAR(Area(quads), amount * 40000.0f, 40000.0f * 0.004f) << amount;
    }
    // A quarter clockwise from the top is the top-right quadrant; counter-clockwise the top-left.
    std::vector<Quad2D> cw, ccw;
    UI::Image::RadialQuads(rect, {}, Color::white(), 0.25f, UI::Image::RadialTop, true, 1.0f, cw);
    UI::Image::RadialQuads(rect, {}, Color::white(), 0.25f, UI::Image::RadialTop, false, 1.0f, ccw);
    // The sample points are the centres of the quadrants; y grows upwards, so (150, 150) is top
    // right.
    EXPECT_TRUE(Covers(cw, 150, 150));
    EXPECT_FALSE(Covers(cw, 50, 150));
    EXPECT_FALSE(Covers(cw, 150, 50));
    EXPECT_TRUE(Covers(ccw, 50, 150));
    EXPECT_FALSE(Covers(ccw, 150, 150));
}

TEST(ImageRadialFill, TextureCoordinatesFollowThePosition) {
    UI::Sprite s{UI::Atlas::texture(), {0.2f, 0.4f}, {0.6f, 0.8f}};
    std::vector<Quad2D> quads;
    UI::Image::RadialQuads({10, 20, 100, 100}, s, Color::white(), 0.6f, UI::Image::RadialBottom, true, 2.0f, quads);
    ASSERT_FALSE(quads.empty());
    for (const Quad2D& q : quads) {
        // The sprite spans 0.4 of the texture each way, so a quad starting at x = 60, half way
        // across, must start at u = 0.2 + 0.4 * 0.5 = 0.4. Other values would shift or stretch the
        // picture between pieces.
        EXPECT_NEAR(q.uvMin.x, 0.2f + 0.4f * (q.rect.x - 10) / 100, 1e-4f);
        EXPECT_NEAR(q.uvMax.y, 0.4f + 0.4f * (q.rect.y + q.rect.height - 20) / 100, 1e-4f);
    }
}

using WidgetDrawTest = UiFixture;

TEST_F(WidgetDrawTest, HorizontalFillWithASpriteCropsRectAndTexture) {
    UI::Canvas* canvas = MakeCanvas();
    auto* img = Widget("Bar", canvas->gameObject(), 0, 0, 400, 40)->AddComponent<UI::Image>();
    img->sprite = UI::Sprite{UI::Atlas::texture(), {0, 0}, {1, 1}};
    img->type = UI::Image::Type::Filled;
    img->SetFillAmount(0.25f);
    Frames(1);
    ASSERT_EQ(renderer.lastFrame().quads.size(), 1u);
    const Quad2D& q = renderer.lastFrame().quads[0];
    // The 400 px bar is centred at 540 and so starts at 340. A quarter is 100 px wide and shows a
    // quarter of the texture: the picture is cropped, not squeezed.
    EXPECT_FLOAT_EQ(q.rect.x, 340);
    EXPECT_FLOAT_EQ(q.rect.width, 100);
    EXPECT_FLOAT_EQ(q.uvMax.x, 0.25f);
    img->SetFillAmount(7.0f);
    EXPECT_EQ(img->fillAmount(), 1.0f);
    // Clamped to zero, for which no quad at all is expected, not one of zero width.
    img->SetFillAmount(-1.0f);
    Frames(1);
    EXPECT_TRUE(renderer.lastFrame().quads.empty());
}

TEST_F(WidgetDrawTest, RoundedPanelsWithShadowsBatchIntoOneDrawRun) {
    UI::Canvas* canvas = MakeCanvas();
    for (int i = 0; i < 3; ++i) {
        auto* img = Widget("Card", canvas->gameObject(), 0, -300.0f + 300 * i, 600, 200)->AddComponent<UI::Image>();
        img->cornerRadius = 40;
        img->shadow = true;
    }
    Frames(1);
    // Each card: nine shadow quads, nine body quads, all from the UI atlas.
    EXPECT_EQ(renderer.lastFrame().quads.size(), 54u);
    // The cards sit 300 apart and are 200 high, and shadows and bodies share one texture, so
    // nothing forces a new batch.
    EXPECT_EQ(renderer.lastFrame().batches2D.size(), 1u);
}

TEST_F(WidgetDrawTest, GroupAlphaMultipliesDownTheTree) {
    UI::Canvas* canvas = MakeCanvas();
    GameObject* panel = Widget("Panel", canvas->gameObject(), 0, 0, 500, 500);
    panel->AddComponent<UI::CanvasGroup>()->alpha = 0.5f;
    GameObject* inner = Widget("Inner", panel, 0, 0, 100, 100);
    inner->AddComponent<UI::CanvasGroup>()->alpha = 0.5f;
    inner->AddComponent<UI::Image>()->color = {1, 0, 0, 0.8f};
    Frames(1);
    ASSERT_EQ(renderer.lastFrame().quads.size(), 1u);
    // The image's own alpha times both groups: 0.8 * 0.5 * 0.5 = 0.2. The count of one quad above
    // also shows that groups draw nothing themselves.
    EXPECT_NEAR(renderer.lastFrame().quads[0].color.a, 0.2f, 1e-5f);
}

TEST_F(WidgetDrawTest, TextKeepsOneBoxPerCodePointForHitTesting) {
    Font* font = renderer.defaultFont();
    if (!font) GTEST_SKIP() << "no font file on this machine";
    UI::Canvas* canvas = MakeCanvas();
    auto* text = Widget("Label", canvas->gameObject(), 0, 0, 1000, 200)->AddComponent<UI::Text>();
    text->text = "Read 隐私政策\nok";
    text->fontSize = 60;
    text->Layout(*font);
    const auto& boxes = text->glyphBoxes();
    // The line break gets no box, so from the second line on a box index differs from the code
    // point's index in the string.
    ASSERT_EQ(boxes.size(), 11u);  // "Read " 5 + 4 CJK + "ok" 2
    // Offsets count UTF-8 bytes: five ASCII letters take bytes 0 to 4, and the first CJK character
    // takes three bytes from 5.
    EXPECT_EQ(boxes[5].byteOffset, 5u);
    EXPECT_EQ(boxes[5].byteLength, 3u);
    EXPECT_EQ(boxes[9].line, 1);
    // Stops before box 9, which starts the second line; within the first line each box begins
    // where the previous one ends.
    for (std::size_t i = 1; i < 9; ++i)
        EXPECT_NEAR(boxes[i].rect.x, boxes[i - 1].rect.x + boxes[i - 1].rect.width, 0.01f);
    // Centred: the first line's middle is the widget's middle.
    float mid = (boxes[0].rect.x + boxes[8].rect.x + boxes[8].rect.width) * 0.5f;
    EXPECT_NEAR(mid, 540, 1.0f);
    const Rect2D& b = boxes[6].rect;
    EXPECT_EQ(text->GlyphAt({b.x + b.width * 0.5f, b.y + b.height * 0.5f}), 6);
    EXPECT_EQ(text->GlyphAt({5, 5}), -1);
}

TEST_F(WidgetDrawTest, TooWideTextShrinksToFit) {
    Font* font = renderer.defaultFont();
    if (!font) GTEST_SKIP() << "no font file on this machine";
    UI::Canvas* canvas = MakeCanvas();
    auto* text = Widget("Label", canvas->gameObject(), 0, 0, 200, 100)->AddComponent<UI::Text>();
    text->text = "A rather long line of text";
    text->fontSize = 60;
    text->Layout(*font);
    EXPECT_LT(text->laidOutPixelHeight(), 60.0f);
    const auto& boxes = text->glyphBoxes();
    // The shrunk line must fill the 200 px width, not merely fit into it, so a scale that is too
    // small fails as well.
    EXPECT_NEAR(boxes.back().rect.x + boxes.back().rect.width - boxes.front().rect.x, 200.0f, 1.0f);
}

class AnimatorTest : public UiFixture {
protected:
    // Sits on the same object as the animator and records event names in the order they arrive.
    struct Receiver final : Behaviour, UI::AnimationEventReceiver {
        std::vector<std::string> events;
        void OnAnimationEvent(std::string_view name) override { events.emplace_back(name); }
    };
    void SetUp() override {
        UiFixture::SetUp();
        UI::Canvas* canvas = MakeCanvas();
        panel = Widget("Menu", canvas->gameObject(), 0, 100, 500, 500);
        panel->AddComponent<UI::CanvasGroup>();
        animator = panel->AddComponent<UI::Animator>();
        receiver = panel->AddComponent<Receiver>();
        UI::AnimationClip idle;
        // Has no tracks and no events, so resting in this state neither moves the panel nor calls
        // the receiver.
        idle.name = "Idle";
        UI::AnimationClip hide;
        hide.name = "Hide";
        hide.length = 0.5f;
        hide.alpha = {{0, 1}, {0.5f, 0}};
        // The offset is added to the panel's resting y of 100, so the clip ends at 300.
        hide.offsetY = {{0, 0}, {0.5f, 200}};
        hide.scale = {{0, 1}, {0.5f, 1.2f}};
        // The second event lies exactly at the clip's end, where stopping the clip must not
        // swallow it.
        hide.events = {{0.25f, "Half"}, {0.5f, "AnimationCallback"}};
        animator->AddState(idle);
        animator->AddState(hide);
        // The target state and the trigger share the name Hide.
        animator->AddTransition("Idle", "Hide", "Hide");
    }
    GameObject* panel = nullptr;
    UI::Animator* animator = nullptr;
    Receiver* receiver = nullptr;
};

TEST_F(AnimatorTest, TriggerPlaysTheClipAndEachEventFiresOnce) {
    Frames(5);
    EXPECT_EQ(animator->currentState(), "Idle");
    EXPECT_TRUE(receiver->events.empty());
    animator->SetTrigger(UI::Animator::StringToHash("Hide"));
    // Sixty frames are one second, twice the clip's length, so an event that fired again would
    // show up.
    Frames(60);
    EXPECT_EQ(animator->currentState(), "Hide");
    EXPECT_EQ(receiver->events, (std::vector<std::string>{"Half", "AnimationCallback"}));
    // Held at the last frame.
    EXPECT_NEAR(panel->GetComponent<UI::CanvasGroup>()->alpha, 0.0f, 1e-5f);
    EXPECT_NEAR(panel->GetComponent<UI::RectTransform>()->anchoredPosition.y, 300.0f, 1e-3f);
    EXPECT_NEAR(panel->transform()->localScale().x, 1.2f, 1e-5f);
    // No transition out of Hide: a second trigger waits and replays nothing.
    animator->SetTrigger("Hide");
    Frames(60);
    EXPECT_EQ(receiver->events.size(), 2u);
}

TEST_F(AnimatorTest, ReenablingReturnsToTheRestPoseWithTriggersCleared) {
    animator->SetTrigger("Hide");
    Frames(60);
    panel->SetActive(false);
    panel->SetActive(true);
    // Checked with no frame in between, so the reset must happen on re-enabling and not at the
    // next tick.
    EXPECT_EQ(animator->currentState(), "Idle");
    EXPECT_FLOAT_EQ(panel->GetComponent<UI::CanvasGroup>()->alpha, 1.0f);
    // The resting y is 100, not the 300 where the clip ended; taking 300 as the new rest would
    // move the panel further with every hide.
    EXPECT_FLOAT_EQ(panel->GetComponent<UI::RectTransform>()->anchoredPosition.y, 100.0f);
    EXPECT_FLOAT_EQ(panel->transform()->localScale().x, 1.0f);
    // It can hide again, with its events again.
    animator->SetTrigger("Hide");
    Frames(60);
    EXPECT_EQ(receiver->events.size(), 4u);
}

TEST_F(AnimatorTest, SamplingInterpolatesBetweenKeysAndClampsOutside) {
    std::vector<UI::Keyframe> track{{0, 0}, {1, 10}, {2, 10}};
    // Times before the first key give its value and times after the last key give that one's. Half
    // way from 0 to 10 gives 5. The last argument is the fallback for an empty track.
    EXPECT_FLOAT_EQ(UI::AnimationClip::Sample(track, -1, 5), 0);
    EXPECT_FLOAT_EQ(UI::AnimationClip::Sample(track, 0.5f, 5), 5);
    EXPECT_FLOAT_EQ(UI::AnimationClip::Sample(track, 3, 5), 10);
    EXPECT_FLOAT_EQ(UI::AnimationClip::Sample({}, 3, 5), 5);
}

}  // namespace

namespace {

using CanvasBatchingTest = UiFixture;

// Cards and labels side by side: all shapes first, then all glyphs (two runs); a card that covers
// an earlier label still comes after it.
TEST_F(CanvasBatchingTest, ReordersByTextureOnlyWhereNothingOverlaps) {
    if (!renderer.defaultFont()) GTEST_SKIP() << "no font file on this machine";
    UI::Canvas* canvas = MakeCanvas();
    for (int i = 0; i < 4; ++i) {
        // Cards are 180 wide and 200 apart, so neighbours do not overlap. Drawn in tree order,
        // card and label would alternate between textures and need eight runs instead of two.
        GameObject* card = Widget("Card", canvas->gameObject(), -300.0f + 200 * i, 0, 180, 100);
        card->AddComponent<UI::Image>()->cornerRadius = 20;
        auto* t = Widget("Label", card, 0, 0, 160, 80)->AddComponent<UI::Text>();
        t->text = "Go";
    }
    Frames(1);
    EXPECT_EQ(renderer.lastFrame().batches2D.size(), 2u);

    // Spans -395 to -205, which covers the first card but stops short of the second at -190.
    GameObject* cover = Widget("Cover", canvas->gameObject(), -300, 0, 190, 110);
    cover->AddComponent<UI::Image>()->color = Color::red();
    Frames(1);
    const auto& quads = renderer.lastFrame().quads;
    ASSERT_FALSE(quads.empty());
    EXPECT_EQ(quads.back().color, Color::red());  // the cover is drawn last, over the first label
    // Shapes, glyphs, then the cover: it cannot join the first run, because the label it hides
    // must be drawn in between.
    EXPECT_EQ(renderer.lastFrame().batches2D.size(), 3u);
}

}  // namespace
