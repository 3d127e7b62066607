/*
 * Checks the vertex and index layout of a playground and where its parts go as the hole moves.
 * Vertices are a 4 by 4 grid, then the hole's walls, then the rim; indices are 48 for the ground
 * around the hole, then the walls, then the fans that join rim and grid. SplitHoleRing takes the
 * rim from the wall mesh, AllocatePlaygroundMesh sizes the buffers, and WritePlaygroundPart fills
 * them for one hole position. Writes move vertices but keep the counts and indices, which lets
 * colliders refit instead of rebuild.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "engine/physics/MeshCollisionShape.h"
#include "game/ground/HoleWallMesh.h"
#include "game/ground/PlaygroundGeometry.h"

namespace {

// A playground mesh written for one hole position, with the procedural wall (8 ring points per
// quadrant).
struct Playground {
    // Declared before ring, whose initialiser reads it.
    Mesh wall = HoleWallMesh::Build(7, 1.5f);
    HoleRingQuadrants ring = PlaygroundGeometry::SplitHoleRing(wall);
    Mesh mesh;
    bool recalc = true;

    Playground() { PlaygroundGeometry::AllocatePlaygroundMesh(mesh, wall, ring); }
    // A zOffset of 0 stands for the first playground and 15.5 for the second. The write clears
    // recalc, so normals are computed by the first write only, unless a test sets it again.
    void Write(Vector3 hole, float zOffset = 0.0f, bool initial = false, bool stop = false) {
        PlaygroundPartParams p;
        p.holePosition = hole;
        p.zOffset = zOffset;
        p.initialGeneration = initial;
        p.stopVerticalMeshGen = stop;
        PlaygroundGeometry::WritePlaygroundPart(mesh, wall, ring, p, recalc);
    }
    // The grid takes vertices 0 to 15.
    int wallStart() const { return 16; }
    int rimStart() const { return 16 + static_cast<int>(wall.vertices.size()); }
};

TEST(PlaygroundGeometryTest, RingSplitsIntoQuadrantsRunningOnceAround) {
    Playground g;
    for (int q = 0; q < 4; ++q) ASSERT_EQ(g.ring[q].size(), 8u) << q;
    // Each axis point ends one list and starts the next.
    const Vector3 axis[4] = {{-0.5f, 0, 0}, {0, 0, -0.5f}, {0.5f, 0, 0}, {0, 0, 0.5f}};
    // The lists start at the left and run through the near, right and far points. Axis points
    // occur twice, so 4 * 8 = 32 entries describe 28 distinct points.
    for (int q = 0; q < 4; ++q) {
        EXPECT_EQ(g.ring[q].front(), axis[q]) << q;
        EXPECT_EQ(g.ring[q].back(), axis[(q + 1) % 4]) << q;
    }
    // 56 wall vertices (two for each of 28 segments), 32 rim and 16 grid.
    EXPECT_EQ(PlaygroundGeometry::PlaygroundVertexCount(g.wall, g.ring), 56 + 32 + 16);
    // The same 300 indices as 48 for the ground, 168 for the walls and 28 * 3 = 84 for the fans.
    EXPECT_EQ(PlaygroundGeometry::PlaygroundIndexCount(g.wall, g.ring), 3 * 32 + 168 + 36);
}

TEST(PlaygroundGeometryTest, FanCornersByTriangleIndex) {
    Playground g;
    // 7 fans per quadrant: around 5, then 9, 10 and 6.
    const std::pair<int, int> cases[] = {{0, 5}, {6, 5}, {7, 9}, {13, 9}, {14, 10}, {20, 10}, {21, 6}, {27, 6}};
    for (auto [k, corner] : cases)
        EXPECT_EQ(PlaygroundGeometry::GroundPointForAroundHoleTriangle(k, g.ring), corner) << k;
    g.Write({2.75f, 0, 5});
    // The corner is the third index of each fan triangle, hence the + 2 below.
    const int fanStart = 48 + static_cast<int>(g.wall.triangles.size());
    for (int k = 0; k < 28; ++k)
        EXPECT_EQ(g.mesh.triangles[static_cast<size_t>(fanStart + 3 * k + 2)],
                  PlaygroundGeometry::GroundPointForAroundHoleTriangle(k, g.ring));
}

TEST(PlaygroundGeometryTest, GridRowsAndColumnsFollowTheHoleWithClamping) {
    struct Case {
        const char* name;
        Vector3 hole;
        float zOffset;
        float rows[4];
        float cols[4];
    };
    // The inner rows and columns lie 0.5 to either side of the hole and are clamped to the
    // playground, 5.5 wide and 9.5 long from zOffset. For "far edge" the rows are 9.4 - 0.5 = 8.9
    // and 9.4 + 0.5 = 9.9, cut to 9.5. A hole wholly outside, as in "start seen by second", puts
    // both inner rows on the nearer edge and leaves no gap.
    const Case cases[] = {
        {"start", {2.75f, 0, 0.6f}, 0.0f, {0, 0.1f, 1.1f, 9.5f}, {0, 2.25f, 3.25f, 5.5f}},
        {"start seen by second", {2.75f, 0, 0.6f}, 15.5f, {15.5f, 15.5f, 15.5f, 25}, {0, 2.25f, 3.25f, 5.5f}},
        {"far edge", {1.0f, 0, 9.4f}, 0.0f, {0, 8.9f, 9.5f, 9.5f}, {0, 0.5f, 1.5f, 5.5f}},
        {"near corner", {0.5f, 0, 0.3f}, 0.0f, {0, 0, 0.8f, 9.5f}, {0, 0, 1.0f, 5.5f}},
        {"right margin", {5.0f, 0, 20}, 15.5f, {15.5f, 19.5f, 20.5f, 25}, {0, 4.5f, 5.5f, 5.5f}},
    };
    for (const Case& c : cases) {
        Playground g;
        g.Write(c.hole, c.zOffset);
        for (int col = 0; col < 4; ++col)
            for (int row = 0; row < 4; ++row) {
                // The grid is stored column by column, with z rising inside a column.
                const Vector3 v = g.mesh.vertices[static_cast<size_t>(4 * col + row)];
                EXPECT_NEAR(v.x, c.cols[col], 1e-5f) << c.name;
                EXPECT_NEAR(v.z, c.rows[row], 1e-5f) << c.name;
                EXPECT_EQ(v.y, 0.0f);
            }
        // Rim: the ring around the hole, z clamped to this playground.
        for (int i = g.rimStart(); i < static_cast<int>(g.mesh.vertices.size()); ++i) {
            // Without the clamp the rim of a hole near an edge would reach out over the connecting
            // path.
            const Vector3 v = g.mesh.vertices[static_cast<size_t>(i)];
            EXPECT_GE(v.z, c.zOffset - 1e-5f) << c.name;
            EXPECT_LE(v.z, c.zOffset + 9.5f + 1e-5f) << c.name;
        }
    }
}

TEST(PlaygroundGeometryTest, FarEdgeFlattensTheTopHalfOfTheRim) {
    Playground g;
    g.Write({2.75f, 0, 9.4f});
    // Ring points are 90 / 7 degrees apart, so the first one past the side axis is already 0.5 *
    // sin(12.86) = 0.111 above the centre, more than the 0.1 left to the edge. Only the axis point
    // itself stays below. The far axis point is in both quadrants and counts twice.
    int flattened = 0;
    for (int i = g.rimStart(); i < static_cast<int>(g.mesh.vertices.size()); ++i)
        if (g.mesh.vertices[static_cast<size_t>(i)].z == 9.5f) ++flattened;
    // The ring points more than 0.1 above the hole centre: 7 of 8 in each top quadrant.
    EXPECT_EQ(flattened, 14);
}

TEST(PlaygroundGeometryTest, WallsArePlacedCollapsedOrLeftAlone) {
    Playground g;
    const Vector3 hole{2.0f, 0, 4.0f};
    g.Write(hole);
    // Walls follow the hole by a plain shift, and their indices are moved up by the 16 grid
    // vertices.
    for (size_t i = 0; i < g.wall.vertices.size(); ++i) EXPECT_EQ(g.mesh.vertices[16 + i], g.wall.vertices[i] + hole);
    for (size_t k = 0; k < g.wall.triangles.size(); ++k) EXPECT_EQ(g.mesh.triangles[48 + k], g.wall.triangles[k] + 16);

    // Initial generation leaves them where they were, even with the hole elsewhere.
    g.Write({3.0f, 0, 6.0f}, 0.0f, true);
    // Still at the first hole, not at (3, 0, 6).
    EXPECT_EQ(g.mesh.vertices[16], g.wall.vertices[0] + hole);

    // stopVerticalMeshGen collapses them to the origin, in both playgrounds, initial or not.
    for (float zOffset : {0.0f, 15.5f})
        for (bool initial : {false, true}) {
            Playground p;
            p.Write(hole, zOffset, initial, true);
            for (size_t i = 0; i < p.wall.vertices.size(); ++i) EXPECT_EQ(p.mesh.vertices[16 + i], Vector3{});
            // Collapsed walls keep their indices and become triangles without area, so the
            // topology stays the same.
            EXPECT_EQ(p.mesh.triangles[48], p.wall.triangles[0] + 16);
        }
}

TEST(PlaygroundGeometryTest, RewritesKeepLayoutAndTopology) {
    Playground g;
    g.Write({2.75f, 0, 0.6f});
    const auto topology = g.mesh.topologyVersion();
    const auto vertexCount = g.mesh.vertices.size();
    const std::vector<int> indices = g.mesh.triangles;
    // Includes holes cut by an edge and one beyond the playground, the positions where clamping
    // makes triangles degenerate; even then none may be dropped.
    const Vector3 holes[] = {{1, 0, 3}, {5, 0, 9.4f}, {0.5f, 0, 0.2f}, {2.75f, 0, 12}, {2.75f, 0, 0.6f}};
    for (Vector3 h : holes) {
        const auto version = g.mesh.version();
        g.Write(h);
        EXPECT_GT(g.mesh.version(), version);
        EXPECT_EQ(g.mesh.topologyVersion(), topology);
        EXPECT_EQ(g.mesh.vertices.size(), vertexCount);
        EXPECT_EQ(g.mesh.triangles, indices);
        EXPECT_TRUE(g.mesh.IsValid());
    }
    // Normals only when flagged; the flag is cleared by the write.
    EXPECT_FALSE(g.recalc);
    g.recalc = true;
    g.Write({2, 0, 2});
    EXPECT_FALSE(g.recalc);
    ASSERT_EQ(g.mesh.normals.size(), vertexCount);
    // Walls have vertices of their own, so they do not tilt the normals of the flat ground.
    EXPECT_NEAR(g.mesh.normals[0].y, 1.0f, 1e-5f);
}

TEST(PlaygroundGeometryTest, GroundAndFanTrianglesFaceUp) {
    Playground g;
    // The hole is well inside the playground here. One cut by an edge would leave cells without
    // area, whose cross product is zero and would fail the strict test.
    g.Write({2.0f, 0, 4.0f});
    const int fanStart = 48 + static_cast<int>(g.wall.triangles.size());
    auto check = [&](int slot) {
        const Vector3 a = g.mesh.vertices[static_cast<size_t>(g.mesh.triangles[static_cast<size_t>(slot)])];
        const Vector3 b = g.mesh.vertices[static_cast<size_t>(g.mesh.triangles[static_cast<size_t>(slot + 1)])];
        const Vector3 c = g.mesh.vertices[static_cast<size_t>(g.mesh.triangles[static_cast<size_t>(slot + 2)])];
        EXPECT_GT(Vector3::Cross(b - a, c - a).y, 0.0f) << slot;
    };
    for (int s = 0; s < 48; s += 3) check(s);
    for (int s = fanStart; s < static_cast<int>(g.mesh.triangles.size()); s += 3) check(s);
    // Wall triangles face the hole's axis.
    for (int s = 48; s < fanStart; s += 3) {
        const Vector3 a = g.mesh.vertices[static_cast<size_t>(g.mesh.triangles[static_cast<size_t>(s)])];
        const Vector3 b = g.mesh.vertices[static_cast<size_t>(g.mesh.triangles[static_cast<size_t>(s + 1)])];
        const Vector3 c = g.mesh.vertices[static_cast<size_t>(g.mesh.triangles[static_cast<size_t>(s + 2)])];
        const Vector3 n = Vector3::Cross(b - a, c - a);
        // Points from the hole's axis to the wall, so a normal that faces the axis gives a
        // negative product.
        const Vector3 out = Vector3{a.x - 2.0f, 0, a.z - 4.0f};
        EXPECT_LT(Vector3::Dot(n, out), 0.0f) << s;
    }
}

// Vertical rays: the opening is open (down to the walls' depth), the ground elsewhere is solid.
TEST(PlaygroundGeometryTest, OpeningIsRealAndGroundIsClosedAroundIt) {
    Playground g;
    const Vector3 hole{2.0f, 0, 4.0f};
    g.Write(hole);
    MeshCollisionShape shape;
    ASSERT_EQ(shape.Rebuild(g.mesh), MeshCollisionShape::Update::Rebuilt);
    auto down = [&](float x, float z) { return shape.Raycast({x, 1, z}, {x, -5, z}); };
    // Up to 0.45, as the rim is a polygon: its edges come a little closer to the centre than the
    // 0.5 of its corners.
    for (float r : {0.0f, 0.2f, 0.45f}) {
        for (float a = 0; a < 6.28f; a += 0.5f) {
            EXPECT_FALSE(down(hole.x + r * std::cos(a), hole.z + r * std::sin(a)).has_value()) << r << " " << a;
        }
    }
    // 0.55 tests the fans just outside the rim. At 2.0 the rays still land inside the playground,
    // the leftmost at x = 0.02.
    for (float r : {0.55f, 0.7f, 2.0f}) {
        for (float a = 0; a < 6.28f; a += 0.5f) {
            auto hit = down(hole.x + r * std::cos(a), hole.z + r * std::sin(a));
            ASSERT_TRUE(hit.has_value()) << r << " " << a;
            EXPECT_NEAR(hit->point.y, 0.0f, 1e-4f);
        }
    }
}

TEST(PlaygroundGeometryTest, ConnectingStripOpensWhereTheHoleIs) {
    struct Case {
        float holeZ;
        float rows[4];
    };
    // The inner rows are the hole's z minus and plus 0.5, clamped to the strip from 9.5 to 15.5.
    // For 12 this gives 11.5 and 12.5.
    const Case cases[] = {
        {0.6f, {9.5f, 9.5f, 9.5f, 15.5f}},  // hole in the first playground: near pair flat
        {12.0f, {9.5f, 11.5f, 12.5f, 15.5f}},
        {20.0f, {9.5f, 15.5f, 15.5f, 15.5f}},  // past the strip: far pair flat
    };
    for (const Case& c : cases) {
        Mesh strip;
        PlaygroundGeometry::WriteConnectingPath(strip, {2.75f, 0, c.holeZ}, 0.5f);
        ASSERT_EQ(strip.vertices.size(), 8u);
        // Two quads, rows 0 to 1 and rows 2 to 3. Nothing joins rows 1 and 2, and that gap is the
        // opening.
        EXPECT_EQ(strip.triangles, (std::vector<int>{0, 1, 4, 1, 5, 4, 2, 3, 6, 3, 7, 6}));
        for (int r = 0; r < 4; ++r) {
            // Vertices 0 to 3 are the left side and 4 to 7 the right, as wide as the hole.
            EXPECT_NEAR(strip.vertices[static_cast<size_t>(r)].z, c.rows[r], 1e-5f) << c.holeZ;
            EXPECT_NEAR(strip.vertices[static_cast<size_t>(4 + r)].z, c.rows[r], 1e-5f) << c.holeZ;
            EXPECT_NEAR(strip.vertices[static_cast<size_t>(r)].x, 2.25f, 1e-5f);
            EXPECT_NEAR(strip.vertices[static_cast<size_t>(4 + r)].x, 3.25f, 1e-5f);
        }
        EXPECT_EQ(strip.normals.size(), 8u);
    }
}

}  // namespace
