#include <gtest/gtest.h>

#include <memory>

#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/MeshCollisionShape.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "game/ground/HoleWallMesh.h"
#include "game/ground/PlaygroundGeometry.h"

namespace {

struct GroundMesh {
    Mesh wall = HoleWallMesh::Build();
    HoleRingQuadrants ring = PlaygroundGeometry::SplitHoleRing(wall);
    std::shared_ptr<Mesh> mesh = std::make_shared<Mesh>();
    bool recalc = true;
    void Write(Vector3 hole, bool stop = false) {
        PlaygroundPartParams p;
        p.holePosition = hole;
        p.stopVerticalMeshGen = stop;
        PlaygroundGeometry::WritePlaygroundPart(*mesh, wall, ring, p, recalc);
    }
};

// The same ray hits (or misses) the refitted tree and a tree built afresh at the same place.
TEST(GroundCollisionTest, RefitAnswersRaysLikeARebuild) {
    GroundMesh g;
    g.Write({2.75f, 0, 0.6f});
    MeshCollisionShape refitted;
    ASSERT_EQ(refitted.Sync(*g.mesh), MeshCollisionShape::Update::Rebuilt);
    const std::uint64_t builds = refitted.rebuildCount();

    struct Step {
        Vector3 hole;
        bool stop;
    };
    const Step path[] = {{{1.0f, 0, 3.0f}, false}, {{4.5f, 0, 8.9f}, false},   {{5.0f, 0, 9.4f}, false},
                         {{2.75f, 0, 9.0f}, true}, {{2.75f, 0, 12.0f}, false}, {{0.5f, 0, 0.5f}, false}};
    for (const Step& s : path) {
        g.Write(s.hole, s.stop);
        const MeshCollisionShape::Update u = refitted.Sync(*g.mesh);
        EXPECT_TRUE(u == MeshCollisionShape::Update::Partial || u == MeshCollisionShape::Update::Full);
        MeshCollisionShape fresh;
        fresh.Rebuild(*g.mesh);
        // Vertical rays over the whole playground (off the grid lines, where two coplanar
        // triangles could both claim the hit) and slanted rays into the hole's walls.
        for (float x = -0.2f + 0.0137f; x <= 5.7f; x += 0.1f) {
            for (float z = -0.2f + 0.0071f; z <= 9.7f; z += 0.1f) {
                auto a = refitted.Raycast({x, 2, z}, {x, -3, z});
                auto b = fresh.Raycast({x, 2, z}, {x, -3, z});
                ASSERT_EQ(a.has_value(), b.has_value()) << x << " " << z;
                if (a) {
                    EXPECT_EQ(a->triangleIndex, b->triangleIndex) << x << " " << z;
                    EXPECT_NEAR(a->point.y, b->point.y, 1e-5f);
                }
            }
        }
        for (float a = 0; a < 6.28f; a += 0.3f) {
            const Vector3 from = s.hole + Vector3{0, 1, 0};
            const Vector3 to = s.hole + Vector3{std::cos(a), -1.0f, std::sin(a)};
            auto r1 = refitted.Raycast(from, to);
            auto r2 = fresh.Raycast(from, to);
            ASSERT_EQ(r1.has_value(), r2.has_value()) << a;
            if (r1) {
                EXPECT_NEAR((r1->point - r2->point).magnitude(), 0.0f, 1e-5f);
            }
        }
    }
    EXPECT_EQ(refitted.rebuildCount(), builds);  // never rebuilt along the way
    // A new topology does rebuild.
    g.mesh->MarkTopologyChanged();
    EXPECT_EQ(refitted.Sync(*g.mesh), MeshCollisionShape::Update::Rebuilt);
    // Unchanged mesh: nothing to do.
    EXPECT_EQ(refitted.Sync(*g.mesh), MeshCollisionShape::Update::None);
}

TEST(GroundCollisionTest, InvalidMeshKeepsTheLastGoodShape) {
    GroundMesh g;
    g.Write({2.0f, 0, 4.0f});
    MeshCollisionShape shape;
    shape.Sync(*g.mesh);
    Mesh bad = *g.mesh;
    bad.triangles[0] = 100000;
    bad.MarkTopologyChanged();
    EXPECT_EQ(shape.Sync(bad), MeshCollisionShape::Update::None);
    ASSERT_NE(shape.shape(), nullptr);
    EXPECT_TRUE(shape.Raycast({1, 1, 1}, {1, -1, 1}).has_value());
}

class GroundWorldTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::ResetForTests();
        Physics::ResetForTests();
        Debug::SetConsoleEnabled(false);
        g.Write({2.75f, 0, 0.6f});
        GameObject* ground = GameObject::Create("FirstGround");
        collider = ground->AddComponent<MeshCollider>();
        collider->SetSharedMesh(g.mesh);
    }
    void TearDown() override { Engine::ResetForTests(); }
    static void Steps(int n) {
        for (int i = 0; i < n; ++i) Engine::Tick(0.02);
    }
    static Transform* Ball(Vector3 at) {
        GameObject* go = GameObject::Create("ball");
        go->transform()->SetPosition(at);
        go->AddComponent<SphereCollider>()->SetRadius(0.2f);
        go->AddComponent<Rigidbody>();
        return go->transform();
    }
    GroundMesh g;
    MeshCollider* collider = nullptr;
};

// A resting (even sleeping) ball falls once the opening moves under it, through the refitted
// tree; a ball on ground that stays closed does not.
TEST_F(GroundWorldTest, BallFallsThroughTheOpeningOnlyWhereTheHoleMoved) {
    // Both start resting, away from the grid's long diagonals (an edge contact between two
    // coplanar triangles gives Bullet's sideways kick, which is not what this test is about).
    Transform* over = Ball({2.0f, 0.2f, 5.0f});
    Transform* beside = Ball({4.5f, 0.2f, 8.0f});
    Steps(200);  // settle; Bullet puts resting bodies to sleep after 2 s
    EXPECT_NEAR(over->position().y, 0.2f, 0.03f);
    EXPECT_NEAR(beside->position().y, 0.2f, 0.03f);
    EXPECT_TRUE(over->gameObject()->GetComponent<Rigidbody>()->IsSleeping());

    // Steer the hole there the way touch steering does: small moves, one rewrite per frame.
    const std::uint64_t builds = collider->collisionShape().rebuildCount();
    for (int i = 1; i <= 20; ++i) {
        g.Write(Vector3{2.75f, 0, 0.6f} + (Vector3{2.0f, 0, 5.0f} - Vector3{2.75f, 0, 0.6f}) * (i / 20.0f));
        collider->SetSharedMesh(g.mesh);  // the generator hands the mesh back after each write
        Steps(1);
    }
    Steps(100);
    EXPECT_LT(over->position().y, -1.0f);
    EXPECT_NEAR(beside->position().y, 0.2f, 0.03f);
    EXPECT_EQ(collider->collisionShape().rebuildCount(), builds);
}

// Writes without handing the mesh back are picked up at the next step (version check).
TEST_F(GroundWorldTest, MeshEditsArePickedUpBeforeTheNextStep) {
    Transform* ball = Ball({1.0f, 0.5f, 7.0f});
    Steps(20);
    g.Write({1.0f, 0, 7.0f});
    Steps(60);
    EXPECT_LT(ball->position().y, -1.0f);
    RaycastHit hit;
    EXPECT_FALSE(Physics::Raycast({1.0f, 2, 7.0f}, {0, -1, 0}, &hit, 1.9f));
    ASSERT_TRUE(Physics::Raycast({3.0f, 2, 7.0f}, {0, -1, 0}, &hit));
    EXPECT_EQ(hit.collider, collider);
    EXPECT_GE(hit.triangleIndex, 0);
}

}  // namespace
