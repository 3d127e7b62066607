/*
 * Runs the loading panel and the canvas control in a ticking engine and compares the bar, its
 * label and the reported values with a curve worked out separately. The fixture builds the panel
 * from its prefab, StartProgress hands it a callback, and engine ticks then move the bar and
 * produce the reports. Engine state is global, so tests reset it before and after use.
 */
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "adsdk/api/ILoadingPanel.h"
#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/render/Screen.h"
#include "engine/services/Resources.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasControl.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/ui/GameScreens.h"
#include "game/ui/LoadingPanel.h"

namespace {

class LoadingPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::ResetForTests();
        Resources::ClearPrefabs();
        Debug::SetConsoleEnabled(false);
        Screen::SetSize(1080, 1920);
        RegisterLoadingPanelPrefab();
        root = Resources::Instantiate("Prefab/LoadingPanel");
        // A fatal failure in SetUp keeps the test body from running, so the tests use root and
        // panel without null checks.
        ASSERT_NE(root, nullptr);
        panel = root->GetComponent<LoadingPanel>();
        ASSERT_NE(panel, nullptr);
    }
    void TearDown() override {
        Engine::ResetForTests();
        Resources::ClearPrefabs();
    }
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) Engine::Tick(1.0 / 60);
    }
    // Runs StartProgress and collects the reported values until the bar stops reporting.
    std::vector<float> Run(bool withOpenAd, int maxFrames = 1000) {
        std::vector<float> seen;
        panel->StartProgress(withOpenAd, [&seen](float p) { seen.push_back(p); });
        for (int i = 0; i < maxFrames; ++i) {
            std::size_t before = seen.size();
            Frames(1);
            // A frame without a new value ends the run, except among the first three (i = 0 to 2),
            // which leaves the routine time to start. maxFrames bounds a bar that keeps reporting.
            if (seen.size() == before && i > 2) break;
        }
        return seen;
    }
    GameObject* root = nullptr;
    LoadingPanel* panel = nullptr;
};

TEST(LoadingBarCurve, FactorAndLabel) {
    // The factor is twice the step without an open ad and 0.8 times the step with one, then
    // limited to 0..1: a step of 0.8 gives 1.6, hence 1, and a negative step gives 0.
    EXPECT_FLOAT_EQ(LoadingPanel::Factor(false, 0.02f), 0.04f);
    EXPECT_FLOAT_EQ(LoadingPanel::Factor(true, 0.02f), 0.016f);
    EXPECT_FLOAT_EQ(LoadingPanel::Factor(false, 0.8f), 1.0f);  // limited to 1
    EXPECT_FLOAT_EQ(LoadingPanel::Factor(true, -1.0f), 0.0f);
    EXPECT_EQ(LoadingPanel::Label(0.0f), "0%");
    EXPECT_EQ(LoadingPanel::Label(0.426f), "43%");
    EXPECT_EQ(LoadingPanel::Label(0.995f), "100%");
}

TEST_F(LoadingPanelTest, PrefabCarriesTheAdLayerInterfaceOnATopCanvas) {
    EXPECT_NE(root->GetComponent<VelomarkAds::ILoadingPanel>(), nullptr);
    auto* canvas = root->GetComponent<UI::Canvas>();
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->sortingOrder, 100);
    EXPECT_EQ(canvas->renderMode, UI::Canvas::RenderMode::ScreenSpaceCamera);
    Frames(1);
    EXPECT_EQ(root->GetComponent<UI::CanvasControl>(), nullptr);  // removed itself
}

TEST_F(LoadingPanelTest, BarClosesFourPercentOfTheGapPerFrameAndStopsWithinOnePercent) {
    for (bool openAd : {false, true}) {
        SCOPED_TRACE(openAd);
        std::vector<float> seen = Run(openAd);
        const float k = openAd ? 0.016f : 0.04f;
        // Reports stop at the first value within 0.01 of 1: n = ceil(ln 0.01 / ln(1 − k)).
        int expected = static_cast<int>(std::ceil(std::log(0.01) / std::log(1.0 - k)));
        // That is 113 reports without an open ad and 286 with one, both well below the 1000 frames
        // Run allows.
        ASSERT_NEAR(static_cast<int>(seen.size()), expected, 1);
        float p = 0;
        for (float v : seen) {
            p = p + (1 - p) * k;
            ASSERT_NEAR(v, p, 1e-4f);
        }
        EXPECT_GT(seen.back(), 0.99f);
        EXPECT_EQ(panel->text->text, LoadingPanel::Label(seen.back()));
        // Without a sprite the bar is widened, from an empty bar on the first frame.
        auto* rt = panel->fillImage->rectTransform();
        EXPECT_NEAR(rt->sizeDelta.x, seen.back() * panel->mImageMaxWidth, 1e-3f);
        EXPECT_EQ(rt->sizeDelta.y, panel->mImageMaxHeight);
        EXPECT_GT(panel->mImageMaxWidth, 0.0f);
    }
}

TEST_F(LoadingPanelTest, BarWithASpriteIsFilledAndNeverResized) {
    panel->fillImage->sprite = UI::Atlas::White();
    panel->fillImage->type = UI::Image::Type::Filled;
    Vector2 size = panel->fillImage->rectTransform()->sizeDelta;
    std::vector<float> seen = Run(false);
    ASSERT_FALSE(seen.empty());
    EXPECT_FLOAT_EQ(panel->fillImage->fillAmount(), seen.back());
    EXPECT_EQ(panel->fillImage->rectTransform()->sizeDelta.x, size.x);
}

TEST_F(LoadingPanelTest, DisableStopsTheBarAndTheReports) {
    std::vector<float> seen;
    Debug::Capture log;
    panel->StartProgress(false, [&seen](float p) { seen.push_back(p); });
    Frames(10);
    panel->Disable();
    // Ten frames bring the bar only to about 1 − 0.96^10 = 0.34, so the silence that follows comes
    // from Disable and not from a finished bar.
    float at = panel->mCurrentProgress;
    std::size_t reports = seen.size();
    Frames(30);
    EXPECT_EQ(seen.size(), reports);
    EXPECT_EQ(panel->mCurrentProgress, at);
    EXPECT_FALSE(panel->enabled());
    // Restarting goes from 0 again.
    panel->StartProgress(true, [&seen](float p) { seen.push_back(p); });
    Frames(1);
    // seen still holds the earlier reports, hence back(). One step from 0 gives 0.016; going on
    // from the old progress would give about 0.35.
    EXPECT_NEAR(seen.back(), 0.016f, 1e-5f);
}

TEST_F(LoadingPanelTest, DisableFromInsideTheCallbackEndsTheRoutine) {
    int calls = 0;
    panel->StartProgress(false, [&](float p) {
        ++calls;
        if (p > 0.5f) panel->Disable();
    });
    Frames(200);
    EXPECT_EQ(calls, 17);  // 1 − 0.96^17 = 0.50 is the first value above one half
    EXPECT_GT(panel->mCurrentProgress, 0.5f);
    // An 18th step would reach 1 − 0.96^18 = 0.5204, so this bound also catches a step taken after
    // Disable but not reported.
    EXPECT_LT(panel->mCurrentProgress, 0.52f);
}

TEST(CanvasControlTest, ReferenceResolutionFollowsTheScreenShape) {
    struct Case {
        int w, h;
        bool convert;
        Vector2 want;
    };
    for (Case c : {Case{1920, 1080, true, {1920, 1080}}, Case{1080, 1920, true, {1080, 1920}},
                   Case{1920, 1080, false, {1080, 1920}}}) {
        Engine::ResetForTests();
        Screen::SetSize(c.w, c.h);
        // The control is configured inside the builder because it acts on the canvas without
        // waiting for a frame: none is ticked before the checks. Sorting order 3 is replaced by
        // 100 on the way.
        GameObject* go = GameObject::Instantiate([&] {
            GameObject* g = GameObject::Create("Canvas");
            auto* canvas = g->AddComponent<UI::Canvas>();
            canvas->sortingOrder = 3;
            g->AddComponent<UI::CanvasControl>()->convertResolution = c.convert;
            return g;
        });
        auto* canvas = go->GetComponent<UI::Canvas>();
        EXPECT_EQ(canvas->referenceResolution.x, c.want.x) << c.w << "x" << c.h;
        EXPECT_EQ(canvas->referenceResolution.y, c.want.y);
        EXPECT_EQ(canvas->sortingOrder, 100);
        EXPECT_EQ(canvas->scaleMode, UI::Canvas::ScaleMode::ScaleWithScreenSize);
    }
    // No fixture cleans up after this test, so it resets the engine itself for the tests that
    // follow.
    Engine::ResetForTests();
}

}  // namespace
