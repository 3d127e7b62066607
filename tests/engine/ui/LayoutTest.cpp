/*
 * Checks the arithmetic that turns anchors, pivots, offsets and canvas scale into screen
 * rectangles. The first test calls the placement function with hand-worked numbers; the others
 * resize the screen and read the results from live canvases and widgets. Rectangles are given by
 * their bottom-left corner, with y growing upwards.
 */
#include <cmath>

#include "engine/core/Transform.h"
#include "tests/engine/ui/UiFixture.h"

namespace {

void ExpectRect(const Rect2D& r, float x, float y, float w, float h) {
    EXPECT_NEAR(r.x, x, 1e-3f);
    EXPECT_NEAR(r.y, y, 1e-3f);
    EXPECT_NEAR(r.width, w, 1e-3f);
    EXPECT_NEAR(r.height, h, 1e-3f);
}

TEST(RectTransformPlace, AnchorsPivotOffsetAndScale) {
    const Rect2D parent{100, 200, 400, 800};
    struct Case {
        const char* what;
        Vector2 scale, aMin, aMax, pivot, pos, size;
        Rect2D want;
    };
    // Size is the anchor span plus the scaled size; the position is the anchor point plus the
    // scaled offset, less pivot times size. For the offset case the parent's centre (300, 600)
    // moves to (310, 580), and taking off half of 100 × 50 gives (260, 555). In the scaled case
    // the offset of 10 becomes 20 and the width 200, so x = 320 - 100 = 220.
    const Case cases[] = {
        {"centred fixed size",
         {1, 1},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0, 0},
         {100, 50},
         {250, 575, 100, 50}},
        {"offset from the centre",
         {1, 1},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {10, -20},
         {100, 50},
         {260, 555, 100, 50}},
        {"top-left corner, pivot top-left", {1, 1}, {0, 1}, {0, 1}, {0, 1}, {20, -30}, {60, 40}, {120, 930, 60, 40}},
        {"stretched with a 10 px inset",
         {1, 1},
         {0, 0},
         {1, 1},
         {0.5f, 0.5f},
         {0, 0},
         {-20, -20},
         {110, 210, 380, 780}},
        {"horizontal stretch, bottom strip", {1, 1}, {0, 0}, {1, 0}, {0.5f, 0}, {0, 5}, {0, 100}, {100, 205, 400, 100}},
        {"reference units scaled by 2",
         {2, 2},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {10, 0},
         {100, 50},
         {220, 550, 200, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rect2D r = UI::RectTransform::Place(parent, c.scale, c.aMin, c.aMax, c.pivot, c.pos, c.size);
        ExpectRect(r, c.want.x, c.want.y, c.want.width, c.want.height);
    }
}

using CanvasLayoutTest = UiFixture;

TEST_F(CanvasLayoutTest, ScaleFactorFollowsTheScreen) {
    UI::Canvas* canvas = MakeCanvas();
    canvas->referenceResolution = {1080, 1920};
    struct Case {
        int w, h;
        float match, want;
    };
    // Match 0 follows the width and 1 the height. At 540 × 1920 the two ratios are 0.5 and 1, and
    // a match of 0.5 takes their geometric mean, about 0.707, not the average 0.75.
    for (Case c : {Case{1080, 1920, 0.5f, 1.0f}, Case{540, 960, 0.5f, 0.5f}, Case{540, 1920, 0.0f, 0.5f},
                   Case{540, 1920, 1.0f, 1.0f}, Case{540, 1920, 0.5f, std::sqrt(0.5f)}}) {
        Screen::SetSize(c.w, c.h);
        canvas->matchWidthOrHeight = c.match;
        EXPECT_NEAR(canvas->ScaleFactor(), c.want, 1e-4f) << c.w << "x" << c.h << " match " << c.match;
    }
}

TEST_F(CanvasLayoutTest, NestedWidgetsScaleWithTheCanvasAndParentScale) {
    Screen::SetSize(540, 960);  // half the reference: 0.5 px per unit
    UI::Canvas* canvas = MakeCanvas();
    GameObject* panel = Widget("Panel", canvas->gameObject(), 0, 0, 800, 400);
    GameObject* child = Widget("Child", panel, 100, 0, 200, 100);
    // The screen centre is (270, 480) and the panel measures 400 × 200 px, hence 270 - 200 = 70
    // and 480 - 100 = 380.
    ExpectRect(panel->GetComponent<UI::RectTransform>()->ScreenRect(), 70, 380, 400, 200);
    ExpectRect(child->GetComponent<UI::RectTransform>()->ScreenRect(), 270 + 50 - 50, 480 - 25, 100, 50);
    // Scaling the panel about its pivot scales the child's size and its offset from the pivot.
    panel->transform()->SetLocalScale({2, 2, 1});
    // At double scale the panel is 800 px wide on a 540 px screen; the negative x shows that the
    // rectangle is not clipped.
    ExpectRect(panel->GetComponent<UI::RectTransform>()->ScreenRect(), -130, 280, 800, 400);
    ExpectRect(child->GetComponent<UI::RectTransform>()->ScreenRect(), 270 + 100 - 100, 480 - 50, 200, 100);
}

}  // namespace
