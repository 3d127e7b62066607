/*
 * Checks the sea sheet from lattice to moving surface. BuildLattice makes triangles that share no
 * vertices, SharePoints finds the distinct points behind them, and AnimateFrame moves those points
 * and writes the result back to the mesh. The animation carries state: each frame starts from the
 * slid positions of the one before, so a SheetPoints belongs to one mesh and no frame may be
 * skipped when two runs are compared.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "game/ground/BackSeaGeometry.h"
#include "tests/support/PerlinNoiseReference.h"

namespace {

// The size counts lattice points, not cells: 10 by 30 points enclose 9 * 29 cells of two
// triangles, and 9 * 29 * 6 = 1566.
TEST(BackSeaGeometryTest, DefaultLatticeHas1566FlatVertices) {
    const Mesh sea = BackSeaGeometry::BuildLattice({10, 30}, 1.5f);
    EXPECT_EQ(sea.vertices.size(), 1566u);
    EXPECT_EQ(sea.triangles.size(), 1566u);  // 522 triangles, no vertex shared
    const float e = 1.5f;
    for (size_t t = 0; t < sea.triangles.size(); t += 3) {
        const Vector3 a = sea.vertices[static_cast<size_t>(sea.triangles[t])];
        const Vector3 b = sea.vertices[static_cast<size_t>(sea.triangles[t + 1])];
        const Vector3 c = sea.vertices[static_cast<size_t>(sea.triangles[t + 2])];
        EXPECT_NEAR((b - a).magnitude(), e, 1e-4f) << t;
        EXPECT_NEAR((c - b).magnitude(), e, 1e-4f) << t;
        EXPECT_NEAR((a - c).magnitude(), e, 1e-4f) << t;
        EXPECT_GT(Vector3::Cross(b - a, c - a).y, 0.0f) << t;  // clockwise from above
    }
    // Rows alternate their start between x = 0 and x = e/2.
    EXPECT_EQ(sea.vertices[0].x, 0.0f);
    // One row of cells takes 9 * 6 = 54 vertices, so index 54 is the first vertex of the second
    // row.
    EXPECT_NEAR(sea.vertices[9 * 6].x, e / 2, 1e-5f);
}

TEST(BackSeaGeometryTest, DegenerateSizesGiveEmptyMeshes) {
    // A cell needs two points in each direction, so a size below 2 on either axis leaves no cell,
    // and zero or negative sizes must not break the count.
    const Vector2 sizes[] = {{1, 1}, {1, 30}, {10, 1}, {0, 0}, {-3, 5}};
    for (Vector2 s : sizes) {
        const Mesh sea = BackSeaGeometry::BuildLattice(s, 1.5f);
        EXPECT_TRUE(sea.vertices.empty()) << s.x << "x" << s.y;
        EXPECT_TRUE(sea.triangles.empty());
    }
    EXPECT_EQ(BackSeaGeometry::BuildLattice({2, 2}, 1.0f).vertices.size(), 6u);
}

TEST(BackSeaGeometryTest, AnimationStaysWithinItsBounds) {
    struct Case {
        float scale;
    };
    for (Case c : {Case{0.0f}, Case{0.4f}, Case{2.0f}}) {
        Mesh sea = BackSeaGeometry::BuildLattice({10, 30}, 1.5f);
        // AnimateFrame overwrites the vertices, so the resting positions are copied before the
        // first frame.
        const std::vector<Vector3> rest = sea.vertices;
        BackSeaGeometry::SheetPoints points = BackSeaGeometry::SharePoints(sea, rest);
        float offset = 0;
        bool slid = false;
        for (int frame = 0; frame < 120; ++frame) {
            // A quarter unit per second at 60 frames per second; 120 frames take the offset to
            // 0.5.
            offset += 0.25f / 60.0f;
            BackSeaGeometry::AnimateFrame(sea, points, offset, 0.35f, c.scale);
            for (size_t i = 0; i < rest.size(); ++i) {
                const Vector3 v = sea.vertices[i];
                const float n = v.x - rest[i].x;
                EXPECT_NEAR(rest[i].z - v.z, n, 1e-4f);  // slides along (1, 0, -1)
                ASSERT_GE(n, -0.05f) << i;
                ASSERT_LE(n, 0.65f) << i;
                // Perlin noise can go slightly beyond 0 to 1, hence the margin of 0.05. With scale
                // 2 the height may run from -0.1 to 2.1.
                ASSERT_GE(v.y, -0.05f * c.scale - 1e-6f);
                ASSERT_LE(v.y, 1.05f * c.scale + 1e-6f);
                if (c.scale == 0.0f) {
                    ASSERT_EQ(v.y, 0.0f);
                }
                // Without this a sheet that never moved would pass all the bounds above.
                slid = slid || std::fabs(n) > 1e-3f;
            }
        }
        EXPECT_TRUE(slid);
        EXPECT_EQ(sea.normals.size(), rest.size());
    }
}

TEST(BackSeaGeometryTest, SharedPointsAreTheLatticePoints) {
    const Mesh sea = BackSeaGeometry::BuildLattice({10, 30}, 1.5f);
    const BackSeaGeometry::SheetPoints points = BackSeaGeometry::SharePoints(sea, sea.vertices);
    ASSERT_EQ(points.pointOfVertex.size(), sea.vertices.size());
    // The lattice has 10 * 30 = 300 points, below 1566 / 4 = 391.
    EXPECT_LT(points.rest.size(), sea.vertices.size() / 4);  // an inner point is a corner of six triangles
    for (size_t i = 0; i < sea.vertices.size(); ++i) {
        const Vector3 p = points.rest[static_cast<size_t>(points.pointOfVertex[i])];
        // Compared exactly: sharing may only merge equal positions, not round them.
        EXPECT_TRUE(p.x == sea.vertices[i].x && p.y == sea.vertices[i].y && p.z == sea.vertices[i].z) << i;
    }
}

TEST(BackSeaGeometryTest, FramesFollowThePlainVertexByVertexForm) {
    // A long run, so the offset reaches far-away noise cells and the feedback of the slid
    // positions into the next frame has time to show any drift.
    struct Case {
        Vector2 size;
        float edge, smooth, scale, step;
    };
    // After 2000 frames the offset is about 8.3 in the first case and 1400 in the second.
    for (Case c : {Case{{10, 30}, 1.5f, 0.35f, 0.4f, 0.25f / 60.0f}, Case{{7, 5}, 0.8f, 1.3f, 2.0f, 0.7f}}) {
        Mesh sea = BackSeaGeometry::BuildLattice(c.size, c.edge);
        const std::vector<Vector3> rest = sea.vertices;
        // The plain form feeds on its own previous frame, so it needs a separate copy of the
        // positions.
        std::vector<Vector3> plain = sea.vertices;
        BackSeaGeometry::SheetPoints points = BackSeaGeometry::SharePoints(sea, rest);
        float offset = 0;
        for (int frame = 0; frame < 2000; ++frame) {
            offset += c.step;
            BackSeaGeometry::AnimateFrame(sea, points, offset, c.smooth, c.scale);
            reference::AnimateSeaFrame(plain, rest, offset, c.smooth, c.scale);
            // Both forms advance in every frame, but only every 97th and the last are compared, 22
            // in all.
            if (frame % 97 != 0 && frame != 1999) continue;
            for (size_t i = 0; i < plain.size(); ++i) {
                ASSERT_NEAR(sea.vertices[i].y, plain[i].y, 1e-4f) << "frame " << frame << " vertex " << i;
                ASSERT_NEAR(sea.vertices[i].x, plain[i].x, 1e-4f) << "frame " << frame << " vertex " << i;
                ASSERT_NEAR(sea.vertices[i].z, plain[i].z, 1e-4f) << "frame " << frame << " vertex " << i;
            }
        }
    }
}

}  // namespace
