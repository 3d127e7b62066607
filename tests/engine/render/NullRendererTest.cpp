/*
 * Feeds draw calls to a renderer that works without a graphics context and reads back the frame it
 * recorded. Draws count only between BeginFrame and EndFrame, after which the statistics and the
 * last frame can be inspected. 3D items are grouped by mesh and material, while 2D quads keep
 * their order and join only with a neighbour of the same texture and clip.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/mesh/Mesh.h"
#include "engine/render/Material.h"
#include "engine/render/NullRenderer.h"
#include "engine/render/Texture.h"

namespace {

// Each call makes a new mesh. Batching compares mesh objects and not their contents, so the
// results of two calls do not merge.
std::shared_ptr<Mesh> Triangle() {
    auto m = std::make_shared<Mesh>();
    m->SetVertices({{0, 0, 0}, {0, 0, 1}, {1, 0, 0}});
    m->SetTriangles({0, 1, 2});
    return m;
}

Matrix4x4 At(float x, float z) { return Matrix4x4::TRS({x, 0, z}, Quaternion::identity(), Vector3::one()); }

// The densest level: ~200 items in 4 shapes x 2 materials, two grounds, a strip and the sea.
TEST(NullRenderer, ItemsSharingMeshAndMaterialAreOneBatch) {
    NullRenderer r;
    std::shared_ptr<Mesh> shapes[4] = {Triangle(), Triangle(), Triangle(), Triangle()};
    auto item = std::make_shared<Material>(), obstacle = std::make_shared<Material>(),
         ground = std::make_shared<Material>(), sea = std::make_shared<Material>();
    RenderView view;
    view.vignette = 0.2f;
    r.BeginFrame(view, RenderLight{});
    for (int i = 0; i < 200; ++i)
        r.Draw(
            {shapes[i % 4], i % 10 == 0 ? obstacle : item, At(static_cast<float>(i % 10), static_cast<float>(i / 10))});
    // The three grounds share a material but have a mesh each, so they stay three batches; with
    // the sea they are the 4 added to the batch count below.
    r.Draw({Triangle(), ground, Matrix4x4::identity()});
    r.Draw({Triangle(), ground, Matrix4x4::identity()});
    r.Draw({Triangle(), ground, Matrix4x4::identity()});
    r.Draw({Triangle(), sea, Matrix4x4::identity()});
    r.EndFrame();

    const RenderStats& s = r.stats();
    EXPECT_EQ(s.objects, 204);
    // Obstacles (every 10th item) all use shapes 0 and 2: 4 item batches + 2 obstacle batches.
    EXPECT_EQ(s.batches3D, 6 + 4);
    // 10 batches and one sky make 11 draw calls for 204 objects.
    EXPECT_EQ(s.drawCalls, s.batches3D + 1);  // + the sky, which carries the vignette
    EXPECT_LT(s.drawCalls, 50);
    EXPECT_EQ(s.triangles, 204);

    // Every batch is one contiguous run of one mesh and one material.
    const auto& f = r.lastFrame();
    std::size_t covered = 0;
    for (const auto& b : f.batches) {
        for (std::size_t i = b.first; i < b.first + b.count; ++i) {
            EXPECT_EQ(f.items[i].mesh, f.items[b.first].mesh);
            EXPECT_EQ(f.items[i].material, f.items[b.first].material);
        }
        covered += b.count;
    }
    // The run lengths must add up to the item count, so an item left out of the batches shows
    // here.
    EXPECT_EQ(covered, f.items.size());
}

TEST(NullRenderer, SkipsEmptyDrawsAndDrawsOutsideAFrame) {
    NullRenderer r;
    auto mat = std::make_shared<Material>();
    r.Draw({Triangle(), mat, Matrix4x4::identity()});  // before BeginFrame: dropped
    RenderView view;
    // The sky would count as a draw call of its own and hide the zero expected below.
    view.skyGradient = false;
    r.BeginFrame(view, RenderLight{});
    // An empty mesh, a missing material and a missing mesh are each skipped without an error, and
    // the frame still counts as rendered.
    r.Draw({std::make_shared<Mesh>(), mat, Matrix4x4::identity()});
    r.Draw({Triangle(), nullptr, Matrix4x4::identity()});
    r.Draw({nullptr, mat, Matrix4x4::identity()});
    r.EndFrame();
    EXPECT_EQ(r.stats().objects, 0);
    EXPECT_EQ(r.stats().drawCalls, 0);
    EXPECT_EQ(r.framesRendered(), 1);
    std::string error;
    // There are no pixels to write, so the capture fails and says why.
    EXPECT_FALSE(r.CaptureToPng("/tmp/never.png", &error));
    EXPECT_FALSE(error.empty());
}

TEST(NullRenderer, QuadsMergeByTextureAndClip) {
    NullRenderer r;
    auto tex = Texture::FromImage(Image(1, 1, {255, 255, 255, 255}));
    RenderView view;
    view.skyGradient = false;
    r.BeginFrame(view, RenderLight{});
    r.DrawRect({0, 0, 10, 10}, Color::red());
    r.DrawRect({10, 0, 10, 10}, Color::green());  // merges with the first
    Quad2D textured;
    textured.texture = tex;
    r.DrawQuad(textured);  // new run: texture
    r.PushClip({0, 0, 100, 100});
    r.DrawRect({0, 0, 5, 5}, Color::blue());  // new run: clip
    r.PushClip({50, 50, 100, 100});           // intersects to (50, 50, 50, 50)
    // This rectangle lies wholly outside the clip and is still recorded: only an empty clip drops
    // quads, the rest is left to clipping.
    r.DrawRect({0, 0, 5, 5}, Color::blue());
    r.PushClip({500, 500, 10, 10});  // empty: everything inside is dropped
    r.DrawRect({0, 0, 5, 5}, Color::blue());
    r.PopClip();
    r.PopClip();
    r.PopClip();
    // It matches the first run in texture and clip but starts a new one, since joining them would
    // change the drawing order.
    r.DrawRect({0, 0, 5, 5}, Color::blue());  // unclipped again
    r.EndFrame();
    const auto& f = r.lastFrame();
    // The runs are the two merged rectangles, the textured quad, the outer clip, the inner clip
    // and the last unclipped rectangle.
    ASSERT_EQ(f.batches2D.size(), 5u);
    EXPECT_EQ(f.batches2D[0].count, 2u);
    EXPECT_FALSE(f.batches2D[2].clipped == false);
    EXPECT_FLOAT_EQ(f.batches2D[3].clip.x, 50.0f);
    EXPECT_FLOAT_EQ(f.batches2D[3].clip.width, 50.0f);
    EXPECT_FALSE(f.batches2D[4].clipped);
    // Seven quads were submitted and the one under the empty clip was dropped.
    EXPECT_EQ(r.stats().quads2D, 6);
    EXPECT_EQ(r.stats().drawCalls, 5);
}

}  // namespace
