/*
 * Runs the system that turns scene components into renderer calls, with a recording renderer in
 * place of one that draws. The fixture registers the system with the engine and adds a camera
 * looking straight down. Tests then set up objects, tick the engine and inspect the last recorded
 * frame, so a change to a component shows only after the next tick.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/NullRenderer.h"
#include "engine/render/ParticleBurst.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/RenderSystem.h"

namespace {

std::shared_ptr<Mesh> Quad() {
    auto m = std::make_shared<Mesh>();
    m->SetVertices({{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}});
    m->SetTriangles({0, 1, 2, 0, 2, 3});
    return m;
}

class RenderSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::ResetForTests();
        // The engine owns the system; the plain pointer returned is kept for adding overlays and
        // for removing the system.
        system = Engine::AddSystem(std::make_unique<RenderSystem>(renderer), RenderSystem::kOrder);
        GameObject* cam = GameObject::Create("Camera");
        cam->transform()->SetPosition({0, 10, 0});
        cam->transform()->SetEulerAngles({90, 0, 0});
        camera = cam->AddComponent<Camera>();
    }
    // The system draws into the fixture's renderer, so it has to be gone before that member is
    // destroyed.
    void TearDown() override { Engine::ResetForTests(); }
    // The mesh may be null, which gives an object with a renderer and nothing to draw.
    MeshRenderer* Item(const char* name, std::shared_ptr<Mesh> mesh, std::shared_ptr<Material> mat) {
        GameObject* go = GameObject::Create(name);
        go->AddComponent<MeshFilter>(std::move(mesh));
        return go->AddComponent<MeshRenderer>(std::move(mat));
    }
    NullRenderer renderer;
    RenderSystem* system = nullptr;
    Camera* camera = nullptr;
};

TEST_F(RenderSystemTest, DrawsEnabledRenderersOnActiveObjectsOnly) {
    auto mesh = Quad();
    auto mat = std::make_shared<Material>();
    MeshRenderer* a = Item("a", mesh, mat);
    MeshRenderer* b = Item("b", mesh, mat);
    MeshRenderer* c = Item("c", mesh, mat);
    Item("no mesh", nullptr, mat);
    a->transform()->SetPosition({3, 0, 4});
    b->SetEnabled(false);
    c->gameObject()->SetActive(false);
    Engine::Tick(1.0 / 60);
    const auto& f = renderer.lastFrame();
    ASSERT_EQ(f.items.size(), 1u);
    EXPECT_EQ(renderer.stats().batches3D, 1);
    // The translation sits in the fourth column of the model matrix: row 0 holds x and row 2 holds
    // z.
    EXPECT_FLOAT_EQ(f.items[0].model.at(0, 3), 3.0f);
    EXPECT_FLOAT_EQ(f.items[0].model.at(2, 3), 4.0f);
}

TEST_F(RenderSystemTest, SharedMaterialVersusInstancedCopy) {
    auto mesh = Quad();
    auto shared = std::make_shared<Material>();
    MeshRenderer* a = Item("a", mesh, shared);
    MeshRenderer* b = Item("b", mesh, shared);
    // Asking for the material this way gives the renderer a private copy on the first call, which
    // costs it its place in the shared batch. Use sharedMaterial to read without that effect.
    Material* own = b->material();  // b now draws its own copy
    ASSERT_NE(own, shared.get());
    EXPECT_EQ(b->material(), own);  // made once
    // The copy was taken before this edit, so a turns red while b keeps the default white.
    shared->SetColor(Color::red());
    EXPECT_EQ(a->sharedMaterial()->color(), Color::red());
    EXPECT_EQ(own->color(), Color::white());
    Engine::Tick(1.0 / 60);
    EXPECT_EQ(renderer.stats().batches3D, 2);  // different materials: not merged
    // Going back to the shared material lets both objects merge into one batch again.
    b->SetSharedMaterial(shared);
    Engine::Tick(1.0 / 60);
    EXPECT_EQ(renderer.stats().batches3D, 1);
}

TEST_F(RenderSystemTest, LightAndOverlays) {
    GameObject* sun = GameObject::Create("Sun");
    sun->transform()->SetEulerAngles({90, 0, 0});  // forward turns to world down
    Light* light = sun->AddComponent<Light>();
    light->intensity = 0.5f;
    std::vector<int> order;
    system->AddOverlay(
        [&](Renderer& r) {
            order.push_back(2);
            r.DrawRect({0, 0, 1, 1}, Color::white());
        },
        10);
    // Added second but with the lower order number, so it must run before the overlay at 10. The
    // returned id is what removes it later.
    int first = system->AddOverlay([&](Renderer&) { order.push_back(1); }, -5);
    Engine::Tick(1.0 / 60);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_NEAR(renderer.lastFrame().light.direction.y, -1.0f, 1e-4);
    EXPECT_FLOAT_EQ(renderer.lastFrame().light.intensity, 0.5f);
    EXPECT_EQ(renderer.stats().quads2D, 1);
    system->RemoveOverlay(first);
    // The callbacks append on every tick, so the first frame's entries are cleared before counting
    // again.
    order.clear();
    Engine::Tick(1.0 / 60);
    EXPECT_EQ(order, (std::vector<int>{2}));
}

TEST_F(RenderSystemTest, ShadowsCoverWhereTheCameraLooksAndFollowTheSwitches) {
    GameObject* sun = GameObject::Create("Sun");
    sun->transform()->SetEulerAngles({50, -30, 0});
    Light* light = sun->AddComponent<Light>();
    camera->transform()->SetPosition({2, 10, -3});
    camera->transform()->SetEulerAngles({45, 0, 0});  // looks down at 45 degrees: meets y = 0 at z = 7
    auto mesh = Quad();
    auto mat = std::make_shared<Material>();
    MeshRenderer* sea = Item("sea", mesh, mat);
    sea->castShadows = false;
    sea->receiveShadows = false;
    Item("item", mesh, mat);
    Engine::Tick(1.0 / 60);
    const RenderLight& l = renderer.lastFrame().light;
    EXPECT_TRUE(l.shadows);
    EXPECT_NEAR(l.shadowCenter.x, 2.0f, 1e-3);
    EXPECT_NEAR(l.shadowCenter.y, 0.0f, 1e-3);
    // From height 10 at 45 degrees the view ray travels 10 units forward while falling to the
    // ground: -3 + 10 = 7, with x unchanged at 2.
    EXPECT_NEAR(l.shadowCenter.z, 7.0f, 1e-3);
    EXPECT_FLOAT_EQ(l.shadowRadius, RenderSettings::shadowDistance);
    // The two renderers differ in their shadow flags, so they are two batches; only the item casts.
    ASSERT_EQ(renderer.lastFrame().batches.size(), 2u);
    int casting = 0;
    for (const DrawItem& d : renderer.lastFrame().items) casting += d.castShadows;
    EXPECT_EQ(casting, 1);

    RenderSettings::shadows = false;  // the switch for weak machines
    Engine::Tick(1.0 / 60);
    EXPECT_FALSE(renderer.lastFrame().light.shadows);
    // This setting is shared by the whole process. It goes back on so that the next check can fail
    // only through the light's own switch, and so that later tests start with shadows.
    RenderSettings::shadows = true;
    light->shadows = Light::Shadows::None;
    Engine::Tick(1.0 / 60);
    EXPECT_FALSE(renderer.lastFrame().light.shadows);
}

TEST_F(RenderSystemTest, ParticleBurstFliesFromTheRingAndSwitchesItselfOff) {
    auto* burst = GameObject::Create("Burst")->AddComponent<ParticleBurst>();
    EXPECT_FALSE(burst->enabled());  // nothing alive: no per-frame cost
    const Color teal{0.1f, 0.7f, 0.6f, 1};
    // Ten shards start on a ring of radius 0.5 around (3, 0, 4). Emitting also enables the
    // component, which is otherwise off.
    burst->Emit({3, 0, 4}, 0.5f, teal, 10);
    EXPECT_TRUE(burst->enabled());
    EXPECT_EQ(burst->aliveCount(), 10);
    const Mesh& mesh = *burst->mesh();
    ASSERT_EQ(mesh.vertices.size(), 40u);  // a tetrahedron per shard
    ASSERT_EQ(mesh.colors.size(), 40u);
    // Each shard owns four vertices in a row, so a step of four visits one shard at a time and the
    // mean of its corners is its centre.
    for (std::size_t i = 0; i < mesh.vertices.size(); i += 4) {
        Vector3 centre = (mesh.vertices[i] + mesh.vertices[i + 1] + mesh.vertices[i + 2] + mesh.vertices[i + 3]) *
                         0.25f;
        // Height is left out on both sides, so only the distance from the ring's centre along the
        // ground is compared.
        EXPECT_NEAR((Vector3{centre.x, 0, centre.z} - Vector3{3, 0, 4}).magnitude(), 0.5f, 1e-3) << i;
        // The item's colour, lifted toward white at most halfway.
        EXPECT_GE(mesh.colors[i].g, teal.g - 1e-4f);
        // Red starts at 0.1 and has 0.9 to go to white, so halfway is 0.1 + 0.9 * 0.5 = 0.55.
        EXPECT_LE(mesh.colors[i].r, 0.1f + 0.9f * 0.5f + 1e-4f);
    }
    Engine::Tick(1.0 / 60);
    EXPECT_EQ(renderer.lastFrame().items.size(), 1u);     // drawn, once
    for (int i = 0; i < 60; ++i) Engine::Tick(1.0 / 60);  // a second: past the lifetime
    EXPECT_EQ(burst->aliveCount(), 0);
    EXPECT_FALSE(burst->enabled());
    // The triangles are cleared along with the last shard, so no stale shapes remain in the mesh.
    EXPECT_TRUE(burst->mesh()->triangles.empty());

    Engine::RemoveSystem(system);  // nothing renders: nobody would see a burst
    // The engine owned the system, so the pointer must not be used after the removal.
    system = nullptr;
    // With no render system registered, Emit does nothing: no shards are made and the component
    // stays off.
    burst->Emit({0, 0, 0}, 0.5f, teal, 10);
    EXPECT_EQ(burst->aliveCount(), 0);
    EXPECT_FALSE(burst->enabled());
}

}  // namespace
