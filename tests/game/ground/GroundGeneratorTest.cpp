/*
 * Runs GroundGenerator inside a small scene and checks which of its four meshes each call
 * rewrites: 0 and 1 are the playgrounds, 2 the connecting path and 3 the sea. InitPlayground
 * places the hole and builds the ground, after which UpdateGround and UpdateConnectingPath follow
 * the hole's transform. Mesh versions show whether a rewrite took place. The sea runs on engine
 * ticks instead and depends on whether something draws.
 */
#include <gtest/gtest.h>

#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Physics.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/NullRenderer.h"
#include "engine/render/RenderSystem.h"
#include "game/ground/GroundGenerator.h"

namespace {

class GroundGeneratorTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::ResetForTests();
        Physics::ResetForTests();
        Debug::SetConsoleEnabled(false);
        // These two are static and outlive the generator, so they are set back before and after
        // each test.
        GroundGenerator::stopVerticalMeshGen = false;
        GroundGenerator::levelStateSource = nullptr;
        hole = GameObject::Create("Hole")->transform();
        // Away from the starting place, so that InitPlayground has to move it.
        hole->SetPosition({1, 0, 5});
        // The slots and the hole are filled in inside the factory, so the generator is fully wired
        // by the time the root is returned.
        GameObject::Instantiate([this] {
            GameObject* root = GameObject::Create("Ground");
            auto slot = [root](const char* name, MeshFilter*& filter, MeshCollider*& collider) {
                GameObject* go = GameObject::Create(name, root);
                filter = go->AddComponent<MeshFilter>();
                collider = go->AddComponent<MeshCollider>();
            };
            generator = root->AddComponent<GroundGenerator>();
            slot("First", generator->firstGroundMeshFilter, generator->firstGroundMeshCollider);
            slot("Second", generator->secondGroundMeshFilter, generator->secondGroundMeshCollider);
            slot("Path", generator->connectingPathMeshFilter, generator->connectingPathMeshCollider);
            generator->backSeaMeshFilter = GameObject::Create("Sea", root)->AddComponent<MeshFilter>();
            generator->holeTransform = hole;
            return root;
        });
    }
    void TearDown() override {
        GroundGenerator::stopVerticalMeshGen = false;
        // The source may be a lambda that refers to locals of the finished test, so it must not be
        // called after this point.
        GroundGenerator::levelStateSource = nullptr;
        Engine::ResetForTests();
    }
    Transform* hole = nullptr;
    GroundGenerator* generator = nullptr;
};

TEST_F(GroundGeneratorTest, InitPlaygroundPlacesTheHoleAndBuildsEveryMesh) {
    ASSERT_EQ(GroundGenerator::instance.get(), generator);
    GroundGenerator::InitPlayground();
    EXPECT_EQ(hole->position(), (Vector3{2.75f, 0, 0.6f}));
    const Mesh& first = *generator->GetMesh(0);
    // Vertex 5 is column 1, row 1 of the grid, the hole's near left corner: 2.75 - 0.5 = 2.25 and
    // 0.6 - 0.5 = 0.1.
    EXPECT_NEAR(first.vertices[5].x, 2.25f, 1e-5f);
    EXPECT_NEAR(first.vertices[5].z, 0.1f, 1e-5f);
    EXPECT_EQ(first.vertices[16], generator->holeMesh->vertices[0] + hole->position());
    // The second playground gets grid and rim but no walls on the full rebuild.
    const Mesh& second = *generator->GetMesh(1);
    // The hole lies before this playground, so its near row is clamped to the playground's start.
    EXPECT_EQ(second.vertices[1].z, 15.5f);
    EXPECT_EQ(second.vertices[16], Vector3{});
    EXPECT_EQ(generator->firstGroundMeshFilter->sharedMesh(), generator->GetMesh(0));
    EXPECT_EQ(generator->firstGroundMeshCollider->sharedMesh(), generator->GetMesh(0));
    EXPECT_EQ(generator->connectingPathMeshCollider->sharedMesh(), generator->GetMesh(2));
    EXPECT_EQ(generator->GetMesh(3)->vertices.size(), 1566u);
    EXPECT_TRUE(generator->needRecalculateNormals);  // left set for the next update

    RaycastHit hit;
    // With the hole at z = 0.6 the strip has no opening, so a ray at z = 12 meets it.
    EXPECT_TRUE(Physics::Raycast({2.75f, 1, 12}, {0, -1, 0}, &hit));  // the strip
    EXPECT_EQ(hit.collider, generator->connectingPathMeshCollider);
}

TEST_F(GroundGeneratorTest, UpdateGroundRewritesThePlaygroundsOfTheRunState) {
    GroundGenerator::InitPlayground();
    struct Case {
        int state;
        bool first;
        bool second;
    };
    // In a stage only the playground being played is rewritten; in the other two states both are.
    const Case cases[] = {{GroundGenerator::First, true, false},
                          {GroundGenerator::Second, false, true},
                          {GroundGenerator::Changing, true, true},
                          {GroundGenerator::GameNotActive, true, true}};
    for (const Case& c : cases) {
        GroundGenerator::levelStateSource = [&c] { return c.state; };
        const auto v1 = generator->GetMesh(0)->version(), v2 = generator->GetMesh(1)->version();
        const auto t1 = generator->GetMesh(0)->topologyVersion();
        // The position is the same in every case, so a version must rise even when the hole has
        // not moved since the last write.
        hole->SetPosition({3, 0, 4});
        GroundGenerator::UpdateGround();
        EXPECT_EQ(generator->GetMesh(0)->version() != v1, c.first) << c.state;
        EXPECT_EQ(generator->GetMesh(1)->version() != v2, c.second) << c.state;
        // A rewrite moves vertices only. A new topology version would make the collider rebuild
        // its tree.
        EXPECT_EQ(generator->GetMesh(0)->topologyVersion(), t1);
    }
}

TEST_F(GroundGeneratorTest, StopVerticalMeshGenCollapsesBothPlaygroundsWalls) {
    GroundGenerator::InitPlayground();
    GroundGenerator::stopVerticalMeshGen = true;
    // Over the connecting path, between the two playgrounds.
    hole->SetPosition({2.75f, 0, 12});
    GroundGenerator::UpdateGround(GroundGenerator::Changing);
    // Wall vertices start at index 16, after the 4 by 4 grid.
    for (int i : {0, 1})
        for (size_t v = 0; v < generator->holeMesh->vertices.size(); ++v)
            EXPECT_EQ(generator->GetMesh(i)->vertices[16 + v], Vector3{}) << i;
    GroundGenerator::UpdateConnectingPath();
    // The strip keeps its opening while the walls are collapsed: 12 - 0.5 = 11.5.
    EXPECT_NEAR(generator->GetMesh(2)->vertices[1].z, 11.5f, 1e-5f);
}

TEST_F(GroundGeneratorTest, BackSeaMovesOnlyInFramesThatAreDrawn) {
    // The sea exists without InitPlayground, which this test does not call.
    const Mesh& sea = *generator->GetMesh(3);
    EXPECT_EQ(generator->initialVertsPos.size(), 1566u);
    const float step = 1.0f / 60.0f;
    auto tick = [step](int frames) {
        for (int i = 0; i < frames; ++i) Engine::Tick(step);
    };
    // Headless: nothing draws the sea, so its vertices stay where they are.
    tick(1);  // the first frame (Start) may still run the animation's opening step
    const std::vector<Vector3> headless = sea.vertices;
    const auto version = sea.version();
    tick(5);
    EXPECT_EQ(sea.vertices, headless);
    EXPECT_EQ(sea.version(), version);

    // A renderer appears: the next frame moves the sea, at the offset of all the frames so far
    // (the same surface as one frame at that offset from the state the sea was left in).
    BackSeaGeometry::SheetPoints expected = generator->seaPoints;
    // Both the points and the mesh are copied before the drawn frame, because the animation
    // continues from the state it finds.
    Mesh expectedMesh = sea;
    NullRenderer renderer;
    // The engine owns the system from here on; the pointer is kept to remove it again. It draws
    // through the local renderer, so it has to go before that does.
    RenderSystem* drawing = Engine::AddSystem(std::make_unique<RenderSystem>(renderer), RenderSystem::kOrder);
    tick(1);
    EXPECT_GT(sea.version(), version);
    // Seven frames: one opening, five headless and one drawn. The headless ones advance the offset
    // although they move no vertex.
    const float offset = generator->seaAnimationSpeed * step * 7.0f;
    BackSeaGeometry::AnimateFrame(expectedMesh, expected, offset, generator->seaSmooth, generator->seaSmoothScale);
    for (size_t i = 0; i < sea.vertices.size(); ++i) {
        ASSERT_NEAR(sea.vertices[i].y, expectedMesh.vertices[i].y, 1e-5f) << i;
        ASSERT_NEAR(sea.vertices[i].x, expectedMesh.vertices[i].x, 1e-5f) << i;
    }
    const std::vector<Vector3> drawn = sea.vertices;
    tick(1);
    EXPECT_NE(sea.vertices, drawn) << "moves in every drawn frame";

    // The renderer goes away: the sea stops again.
    Engine::RemoveSystem(drawing);
    tick(1);
    // Taken one frame after the removal, so the three frames that follow are compared with a
    // settled state.
    const std::vector<Vector3> stopped = sea.vertices;
    tick(3);
    EXPECT_EQ(sea.vertices, stopped);
}

}  // namespace
