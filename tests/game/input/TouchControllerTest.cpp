#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Screen.h"
#include "game/input/TouchController.h"

namespace {

class TouchControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::ResetForTests();
        Screen::SetSize(550, 1100);
        hole = GameObject::Create("Hole")->transform();
        hole->SetPosition({2.75f, 0.0f, 0.6f});
        touch = GameObject::Create("Touch")->AddComponent<TouchController>();
        touch->holeTransform = hole;
        touch->isTouchActive = true;
    }
    void TearDown() override { Engine::ResetForTests(); }
    Transform* hole = nullptr;
    TouchController* touch = nullptr;
};

TEST_F(TouchControllerTest, PixelScaleAndDragTargets) {
    EXPECT_FLOAT_EQ(touch->pixelToPlayground, 0.01f);
    EXPECT_FLOAT_EQ(touch->heightToWidthCoef, 2.0f);
    struct Case {
        const char* what;
        float offset;
        Vector3 from, pixels, expected;
    };
    const Case cases[] = {
        {"full width right clamps to 5.0", 0.0f, {2.75f, 0, 3}, {550, 0, 0}, {5.0f, 0, 3}},
        {"up 100 px is 2 units (height ratio)", 0.0f, {2.75f, 0, 3}, {0, 100, 0}, {2.75f, 0, 5}},
        {"left and down clamp to the near corner", 0.0f, {1, 0, 1}, {-200, -200, 0}, {0.5f, 0, 0.5f}},
        {"stage 2 keeps z at least 16.0", 15.5f, {2.75f, 0, 16.1f}, {0, -100, 0}, {2.75f, 0, 16.0f}},
        {"stage 2 keeps z at most 24.5", 15.5f, {2.75f, 0, 24}, {0, 100, 0}, {2.75f, 0, 24.5f}},
    };
    for (const Case& c : cases) {
        touch->stageOffsetZ = c.offset;
        Vector3 t = touch->DragTarget(c.from, c.pixels);
        EXPECT_NEAR(t.x, c.expected.x, 1e-5f) << c.what;
        EXPECT_NEAR(t.z, c.expected.z, 1e-5f) << c.what;
    }
}

TEST_F(TouchControllerTest, PressWithoutMovingKeepsTheHoleAndHoldingEasesByThirtyPercent) {
    touch->Steer({100, 100, 0}, true, true);
    EXPECT_EQ(hole->position(), (Vector3{2.75f, 0.0f, 0.6f}));
    touch->Steer({200, 100, 0}, false, true);  // +1 unit in x
    EXPECT_NEAR(hole->position().x, 2.75f + 0.3f, 1e-5f);
    touch->Steer({200, 100, 0}, false, true);  // holding still: 30 % of what is left
    EXPECT_NEAR(hole->position().x, 2.75f + 0.3f + 0.7f * 0.3f, 1e-5f);
    touch->Steer({200, 100, 0}, false, false);  // released: stops short of the target
    EXPECT_NEAR(hole->position().x, 2.75f + 0.51f, 1e-5f);
    touch->Steer({300, 100, 0}, true, true);  // new press re-anchors at the hole
    EXPECT_NEAR(touch->targetPosition.x, 2.75f + 0.51f, 1e-5f);
}

// A finger held through the stage transfer (or a revive): steering comes back on with the hole
// somewhere else and the finger elsewhere too. The first steering frame anchors at both, so the
// hole neither slides toward the old target nor jumps by the finger's travel meanwhile.
TEST_F(TouchControllerTest, ActivationWhileTheFingerIsHeldReAnchorsAtTheHole) {
    touch->Steer({100, 100, 0}, true, true);
    for (int i = 0; i < 3; ++i) touch->Steer({300, 100, 0}, false, true);  // heading for x 4.75
    TouchController::Deactivate();
    const Vector3 arrived{2.75f, 0.0f, 17.0f};
    hole->SetPosition(arrived);
    touch->Steer({350, 300, 0}, false, true);  // held on, ignored while off
    TouchController::Activate();
    touch->stageOffsetZ = 15.5f;

    touch->Steer({350, 300, 0}, false, true);
    EXPECT_EQ(hole->position(), arrived);
    EXPECT_EQ(touch->targetPosition, arrived);
    touch->Steer({450, 300, 0}, false, true);  // +1 unit from the new anchor
    EXPECT_NEAR(touch->targetPosition.x, 3.75f, 1e-5f);
    EXPECT_NEAR(touch->targetPosition.z, 17.0f, 1e-5f);
}

TEST_F(TouchControllerTest, InactiveSteeringIgnoresThePointer) {
    TouchController::Deactivate();
    touch->Steer({0, 0, 0}, true, true);
    touch->Steer({500, 500, 0}, false, true);
    EXPECT_EQ(hole->position(), (Vector3{2.75f, 0.0f, 0.6f}));
}

}  // namespace
