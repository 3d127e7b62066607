/*
 * Projects world points to pixels and back through a tilted camera, then checks the aspect ratio
 * and which camera counts as the main one. The fixture builds the camera as an ordinary scene
 * object, and each test compares what the camera returns with the geometry of its pose. Screen
 * size and the set of live objects are shared by the whole process, so the engine is reset around
 * each test.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"

namespace {

class CameraTest : public ::testing::Test {
protected:
    void SetUp() override { Engine::ResetForTests(); }
    // Tests here change the screen size, so it goes back to 540 x 960 for whatever runs next; the
    // last round-trip case alone would leave it at 1080 x 2400.
    void TearDown() override {
        Engine::ResetForTests();
        Screen::SetSize(540, 960);
    }
    // The game's stage-1 camera: above the playground, looking down and slightly forward.
    Camera* MakeCamera() {
        GameObject* go = GameObject::Create("Main Camera");
        go->SetTag("MainCamera");
        go->transform()->SetPosition({2.75f, 10.3f, -0.7f});
        go->transform()->SetEulerAngles({70, 0, 0});
        return go->AddComponent<Camera>();
    }
};

TEST_F(CameraTest, WorldToScreenAndBackRoundTrip) {
    struct Case {
        int w, h;
        Vector3 world;
    };
    // Portrait and landscape sizes, with points on and off the camera's x = 2.75, and above and
    // below the ground.
    const Case cases[] = {{540, 960, {2.75f, 0, 4}},
                          {540, 960, {0, 0, 0}},
                          {540, 960, {5.5f, 0.5f, 9.5f}},
                          {1920, 1080, {1, 2, 3}},
                          {1080, 2400, {4.9f, -1.0f, 7.0f}}};
    for (const Case& c : cases) {
        Screen::SetSize(c.w, c.h);
        Camera* cam = MakeCamera();
        EXPECT_FLOAT_EQ(cam->aspect(), static_cast<float>(c.w) / static_cast<float>(c.h));
        Vector3 s = cam->WorldToScreenPoint(c.world);
        // The z of the screen point carries the depth. Pixel x and y alone would only pick out a
        // ray, not one world point.
        Vector3 back = cam->ScreenToWorldPoint(s);
        EXPECT_NEAR(back.x, c.world.x, 1e-3) << c.w << "x" << c.h;
        EXPECT_NEAR(back.y, c.world.y, 1e-3);
        EXPECT_NEAR(back.z, c.world.z, 1e-3);
        // The ray through the screen point passes through the world point.
        Ray ray = cam->ScreenPointToRay(s);
        // The dot product is the distance along the ray to the spot nearest the world point, which
        // holds only if the direction has unit length.
        Vector3 onRay = ray.origin + ray.direction * Vector3::Dot(c.world - ray.origin, ray.direction);
        EXPECT_NEAR((onRay - c.world).magnitude(), 0.0f, 1e-3);
        Object::Destroy(cam->gameObject());
        // A tick of zero length runs a frame without advancing time, so the destroyed camera is
        // dealt with before the next case makes another with the same tag.
        Engine::Tick(0.0);
    }
}

TEST_F(CameraTest, ScreenAxesMatchTheWorld) {
    Screen::SetSize(540, 960);
    Camera* cam = MakeCamera();
    // Looking at the camera's forward point lands in the middle of the screen, z = distance.
    Vector3 ahead = cam->transform()->position() + cam->transform()->forward() * 10.0f;
    Vector3 s = cam->WorldToScreenPoint(ahead);
    EXPECT_NEAR(s.x, 270.0f, 1e-2);
    EXPECT_NEAR(s.y, 480.0f, 1e-2);
    EXPECT_NEAR(s.z, 10.0f, 1e-3);
    // World +x is screen right; further along +z (up the playground) is screen up.
    EXPECT_GT(cam->WorldToScreenPoint(ahead + Vector3{1, 0, 0}).x, s.x);
    // Both points share the camera's x, so only their z can move them on screen.
    EXPECT_GT(cam->WorldToScreenPoint({2.75f, 0, 6}).y, cam->WorldToScreenPoint({2.75f, 0, 3}).y);
    // A point behind the camera has negative depth.
    EXPECT_LT(cam->WorldToScreenPoint(cam->transform()->position() - cam->transform()->forward()).z, 0.0f);
    // A set aspect overrides the one from the screen until it is reset; then 540 / 960 = 0.5625
    // applies again.
    cam->SetAspect(2.0f);
    EXPECT_FLOAT_EQ(cam->aspect(), 2.0f);
    cam->ResetAspect();
    EXPECT_FLOAT_EQ(cam->aspect(), 540.0f / 960.0f);
}

TEST_F(CameraTest, MainPrefersTheTaggedActiveCamera) {
    EXPECT_EQ(Camera::main(), nullptr);
    GameObject* other = GameObject::Create("Other");
    Camera* untagged = other->AddComponent<Camera>();
    EXPECT_EQ(Camera::main(), untagged);
    Camera* tagged = MakeCamera();
    EXPECT_EQ(Camera::main(), tagged);
    // An inactive object and a disabled component each rule a camera out, even a tagged one.
    tagged->gameObject()->SetActive(false);
    EXPECT_EQ(Camera::main(), untagged);
    untagged->SetEnabled(false);
    EXPECT_EQ(Camera::main(), nullptr);
}

}  // namespace
