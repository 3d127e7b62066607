/*
 * Tests the camera parts one by one: the aspect-ratio table is queried directly, the shake is
 * stepped by hand, and the glide between stages runs through engine ticks. The fixture resets the
 * engine before and after each test, because objects made with GameObject::Create belong to the
 * engine and would otherwise carry over.
 */
#include <stdexcept>

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "game/camera/CameraAspectSetuper.h"
#include "game/camera/CameraController.h"
#include "game/camera/CameraShake.h"

namespace {

using Row = CameraAspectSetuper::AspectRatioSettings;

class CameraTest : public ::testing::Test {
protected:
    void SetUp() override { Engine::ResetForTests(); }
    void TearDown() override { Engine::ResetForTests(); }
};

TEST_F(CameraTest, AspectTableLookup) {
    auto* setuper = GameObject::Create("Aspect")->AddComponent<CameraAspectSetuper>();
    setuper->aspectRatiosSettings = {
        {"9:18", 0.5f, {0, 11, -1}}, {"3:4", 0.75f, {0, 9, 0}}, {"9:16", 0.5625f, {0, 10, -0.5f}}};
    Row exact = setuper->GetSettings(0.5625f);
    EXPECT_EQ(exact.ratioLabel, "9:16");
    EXPECT_EQ(setuper->aspectRatiosSettings[0].ratioLabel, "3:4");  // kept sorted, widest first
    // The coefficient is 0.5, so each offset is a plain mean: y is (11 + 10) / 2 = 10.5 and z is
    // (-1 - 0.5) / 2 = -0.75. The mixed row carries 0 as its own ratio.
    Row between = setuper->GetSettings(0.53125f);                   // half way between 9:18 and 9:16
    EXPECT_EQ(between.ratioLabel, "interpolated");
    EXPECT_FLOAT_EQ(between.aspectRatio, 0.0f);
    EXPECT_NEAR(between.cameraOffset.y, 10.5f, 1e-4f);
    EXPECT_NEAR(between.cameraOffset.z, -0.75f, 1e-4f);
    // Beyond either end of the table the nearest row is returned as it is, without extrapolation.
    EXPECT_EQ(setuper->GetSettings(1.0f).ratioLabel, "3:4");
    EXPECT_EQ(setuper->GetSettings(0.3f).ratioLabel, "9:18");
    setuper->aspectRatiosSettings.clear();
    EXPECT_THROW(setuper->GetSettings(0.5f), std::logic_error);
}

TEST_F(CameraTest, InterpolationCoefficientIsClamped) {
    Row a{"a", 0.5f, {0, 0, 0}}, b{"b", 0.6f, {0, 10, 0}};
    // Unclamped, a coefficient of 2 would give 20 and -1 would give -10.
    EXPECT_FLOAT_EQ(Row::GetInterpolatedSettings(a, b, 2.0f).cameraOffset.y, 10.0f);
    EXPECT_FLOAT_EQ(Row::GetInterpolatedSettings(a, b, -1.0f).cameraOffset.y, 0.0f);
}

TEST_F(CameraTest, ShakeWithoutFadeInAndZeroIntensityEndsInItsFirstFrame) {
    auto* shake = GameObject::Create("Shake")->AddComponent<CameraShake>();
    shake->fadeInDuration = 0.0f;
    shake->ShakeOnce();
    shake->Step(1.0f / 60.0f);
    EXPECT_FALSE(shake->isActive);
    EXPECT_EQ(shake->transform()->localPosition(), Vector3::zero());
}

TEST_F(CameraTest, ShakeFadesInMovesAndComesBackToRest) {
    auto* shake = GameObject::Create("Shake")->AddComponent<CameraShake>();
    shake->ShakeOnce(2.0f, 10.0f, 0.05f, 0.3f);
    bool moved = false;
    // Sixty steps make one second, well over the 0.05 + 0.3 s asked for; the limit also ends the
    // loop if the shake never stops.
    for (int i = 0; i < 60 && shake->isActive; ++i) {
        shake->Step(1.0f / 60.0f);
        moved |= shake->transform()->localPosition() != Vector3::zero();
    }
    EXPECT_TRUE(moved);
    EXPECT_FALSE(shake->isActive);
    EXPECT_EQ(shake->transform()->localPosition(), Vector3::zero());
    EXPECT_EQ(shake->transform()->localEulerAngles(), Vector3::zero());
}

TEST_F(CameraTest, GlideEndsExactlyAtStageTwoAndLevelStartJumpsBack) {
    GameObject* rig = GameObject::Create("Rig");
    auto* setuper = rig->AddComponent<CameraAspectSetuper>();
    setuper->aspectRatiosSettings = {{"9:16", 0.5625f, {2.75f, 10.3f, -0.7f}}};
    auto* controller = rig->AddComponent<CameraController>();
    controller->aspectSetuper = setuper;
    // Run by hand once the setuper is set, because the stage positions are derived from its row: z
    // is -0.7 + 15.5 = 14.8.
    controller->Awake();
    EXPECT_EQ(controller->stageTwoPosition, (Vector3{2.75f, 10.3f, 14.8f}));
    CameraController::InitCameraOnFirstStage();
    CameraController::MoveToSecondStage();
    // 400 ticks of 0.02 s give 8 s. The comparison after them is exact, so the glide has to land
    // on the target, not merely come near it.
    for (int i = 0; i < 400; ++i) Engine::Tick(0.02);
    EXPECT_EQ(rig->transform()->position(), controller->stageTwoPosition);
    CameraController::InitCameraOnFirstStage();
    EXPECT_EQ(rig->transform()->position(), controller->stageOnePosition);
}

}  // namespace
