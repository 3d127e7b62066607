#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/mesh/Mesh.h"
#include "engine/render/GlContext.h"
#include "engine/render/GlRenderer.h"
#include "engine/render/Material.h"
#include "engine/render/Texture.h"

namespace {

// Offscreen GL: one hidden 64 x 64 context shared by the tests of this file.
class GlRendererTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        GlContext::Options o;
        o.width = 64;
        o.height = 64;
        o.visible = false;
        o.vsync = false;
        contextOwner_ = GlContext::Create(o, &error_);
        context_ = contextOwner_.get();
        if (context_) {
            rendererOwner_ = GlRenderer::Create(*context_, &error_);
            renderer_ = rendererOwner_.get();
        }
    }
    static void TearDownTestSuite() {
        rendererOwner_.reset();  // before the context it draws with
        contextOwner_.reset();
        renderer_ = nullptr;
        context_ = nullptr;
    }
    void SetUp() override {
        if (!context_) GTEST_SKIP() << "no OpenGL context could be made (" << error_ << ")";
        ASSERT_TRUE(renderer_) << error_;
    }

    // A square in the z = 0 plane facing -z (the camera at z = -5 looks along +z).
    static std::shared_ptr<Mesh> Square(float half) {
        auto m = std::make_shared<Mesh>();
        m->SetVertices({{-half, -half, 0}, {-half, half, 0}, {half, half, 0}, {half, -half, 0}});
        m->SetTriangles({0, 1, 2, 0, 2, 3});
        return m;
    }
    static RenderView View() {
        RenderView v;
        v.view = Matrix4x4::View({0, 0, -5}, Quaternion::identity());
        v.projection = Matrix4x4::Perspective(60, 1, 0.3f, 100);
        v.cameraPosition = {0, 0, -5};
        v.background = Color(0, 0, 1, 1);
        v.skyGradient = false;
        return v;
    }
    static std::array<int, 4> Pixel(const Image& img, int x, int yFromTop) {
        const auto& p = img.pixels();
        std::size_t i = (static_cast<std::size_t>(yFromTop) * static_cast<std::size_t>(img.width()) +
                         static_cast<std::size_t>(x)) *
                        4;
        return {p[i], p[i + 1], p[i + 2], p[i + 3]};
    }

    static inline std::unique_ptr<GlContext> contextOwner_;
    static inline std::unique_ptr<GlRenderer> rendererOwner_;
    static inline GlContext* context_ = nullptr;
    static inline GlRenderer* renderer_ = nullptr;
    static inline std::string error_;
};

TEST_F(GlRendererTest, UnlitSquareOverBackground) {
    auto mat = std::make_shared<Material>(std::string(Shader::kUnlit));
    mat->SetColor(Color(1, 0, 0, 1));
    renderer_->BeginFrame(View(), RenderLight{});
    renderer_->Draw({Square(1.0f), mat, Matrix4x4::identity()});
    renderer_->EndFrame();
    Image img = renderer_->ReadPixels();
    ASSERT_EQ(img.width(), 64);
    EXPECT_EQ(Pixel(img, 32, 32), (std::array<int, 4>{255, 0, 0, 255}));
    EXPECT_EQ(Pixel(img, 1, 1), (std::array<int, 4>{0, 0, 255, 255}));
    EXPECT_EQ(renderer_->stats().drawCalls, 1);
}

TEST_F(GlRendererTest, EmissionAndLightingChangeTheColour) {
    auto mat = std::make_shared<Material>();
    mat->SetColor(Color(0.5f, 0.5f, 0.5f, 1));
    RenderLight light;
    light.direction = {0, 0, 1};  // straight onto the square's front
    light.intensity = 1.0f;
    light.color = Color::white();
    light.ambientSky = light.ambientGround = Color::black();
    auto frame = [&]() {
        renderer_->BeginFrame(View(), light);
        renderer_->Draw({Square(1.0f), mat, Matrix4x4::identity()});
        renderer_->EndFrame();
        return Pixel(renderer_->ReadPixels(), 32, 32);
    };
    auto lit = frame();
    EXPECT_NEAR(lit[0], 128, 3);   // half grey fully lit
    light.direction = {0, 0, -1};  // from behind: no diffuse, no ambient
    EXPECT_NEAR(frame()[0], 0, 2);
    mat->SetColor("_EmissionColor", Color(0, 1, 0, 1));
    EXPECT_NEAR(frame()[1], 0, 2);  // keyword off: no emission
    mat->EnableKeyword("_EMISSION");
    EXPECT_EQ(frame()[1], 255);
}

TEST_F(GlRendererTest, EditedMeshIsUploadedAgain) {
    auto mat = std::make_shared<Material>(std::string(Shader::kUnlit));
    mat->SetColor(Color(1, 0, 0, 1));
    auto mesh = Square(0.3f);
    auto centreIsCovered = [&](float) {
        renderer_->BeginFrame(View(), RenderLight{});
        renderer_->Draw({mesh, mat, Matrix4x4::identity()});
        renderer_->EndFrame();
        return Pixel(renderer_->ReadPixels(), 32, 32)[0] == 255;
    };
    EXPECT_TRUE(centreIsCovered(0));
    for (auto& v : mesh->vertices) v.x += 2.0f;  // same size: sub-data update
    mesh->MarkChanged();
    EXPECT_FALSE(centreIsCovered(2));
    mesh->SetVertices({{-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}, {1, -1, 0}, {0, 0, 0}});  // grows
    mesh->SetTriangles({0, 1, 2, 0, 2, 3, 4, 4, 4});
    EXPECT_TRUE(centreIsCovered(0));
    mesh->SetTriangles({0, 1, 9});  // out of range: drawn as empty, never read past the buffer
    EXPECT_FALSE(centreIsCovered(0));
}

TEST_F(GlRendererTest, InstancedItemsAreOneDrawCall) {
    auto mat = std::make_shared<Material>(std::string(Shader::kUnlit));
    mat->SetColor(Color(0, 1, 0, 1));
    auto mesh = Square(0.2f);
    renderer_->BeginFrame(View(), RenderLight{});
    for (int i = 0; i < 3; ++i)
        renderer_->Draw(
            {mesh, mat,
             Matrix4x4::TRS({-1.5f + 1.5f * static_cast<float>(i), 0, 0}, Quaternion::identity(), Vector3::one())});
    renderer_->EndFrame();
    EXPECT_EQ(renderer_->stats().drawCalls, 1);
    Image img = renderer_->ReadPixels();
    // Left, centre and right squares are all there (each instance got its own matrix); sampled
    // inside each, away from the multisampled edges.
    for (int x : {32 - 16, 32, 32 + 16}) EXPECT_EQ(Pixel(img, x, 32)[1], 255) << x;
    EXPECT_EQ(Pixel(img, 32 - 8, 32)[1], 0);
}

TEST_F(GlRendererTest, TwoDQuadsClipAndCaptureToPng) {
    RenderView v = View();
    renderer_->BeginFrame(v, RenderLight{});
    renderer_->PushClip({0, 0, 32, 64});                     // left half only
    renderer_->DrawRect({0, 0, 64, 16}, Color(1, 1, 0, 1));  // bottom strip
    renderer_->PopClip();
    renderer_->EndFrame();
    Image img = renderer_->ReadPixels();
    EXPECT_EQ(Pixel(img, 8, 60), (std::array<int, 4>{255, 255, 0, 255}));  // bottom left (row 60 from top)
    EXPECT_EQ(Pixel(img, 48, 60), (std::array<int, 4>{0, 0, 255, 255}));   // clipped away
    EXPECT_EQ(Pixel(img, 8, 8), (std::array<int, 4>{0, 0, 255, 255}));     // above the strip

    auto path = std::filesystem::temp_directory_path() / "sinkhole_gl_capture.png";
    std::string error;
    ASSERT_TRUE(renderer_->CaptureToPng(path, &error)) << error;
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Image decoded = Image::Decode(std::span<const char>(bytes));
    ASSERT_FALSE(decoded.empty()) << decoded.error();
    EXPECT_EQ(decoded.width(), 64);
    EXPECT_EQ(Pixel(decoded, 8, 60), (std::array<int, 4>{255, 255, 0, 255}));
    std::filesystem::remove(path);
}

TEST_F(GlRendererTest, TextDrawsGlyphPixels) {
    RenderView v = View();
    v.background = Color::black();
    renderer_->BeginFrame(v, RenderLight{});
    renderer_->DrawText("HH", {4, 20}, 30, Color::white());
    renderer_->EndFrame();
    Image img = renderer_->ReadPixels();
    int bright = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) bright += Pixel(img, x, y)[0] > 200;
    EXPECT_GT(bright, 40);
    EXPECT_EQ(renderer_->stats().drawCalls, 1);  // both glyphs in one run
}

// Seen from straight above: a ground square (y = 0, x and z in -3..3) and a unit cube standing on
// its middle, lit by a light from +x at 45 degrees, so the cube's shadow falls toward -x.
struct ShadowScene {
    static std::shared_ptr<Mesh> Ground() {
        auto m = std::make_shared<Mesh>();
        m->SetVertices({{-3, 0, -3}, {-3, 0, 3}, {3, 0, 3}, {3, 0, -3}});
        m->SetTriangles({0, 1, 2, 0, 2, 3});
        return m;
    }
    static std::shared_ptr<Mesh> Cube() {
        auto m = std::make_shared<Mesh>();
        m->SetVertices({{-0.5f, 0, -0.5f},
                        {0.5f, 0, -0.5f},
                        {0.5f, 0, 0.5f},
                        {-0.5f, 0, 0.5f},
                        {-0.5f, 1, -0.5f},
                        {0.5f, 1, -0.5f},
                        {0.5f, 1, 0.5f},
                        {-0.5f, 1, 0.5f}});
        m->SetTriangles({4, 7, 6, 4, 6, 5, 0, 1, 2, 0, 2, 3, 0, 4, 5, 0, 5, 1,
                         1, 5, 6, 1, 6, 2, 2, 6, 7, 2, 7, 3, 3, 7, 4, 3, 4, 0});
        return m;
    }
    static RenderView View() {
        RenderView v;
        v.cameraPosition = {0, 8, 0};
        v.view = Matrix4x4::View(v.cameraPosition, Quaternion::Euler(90, 0, 0));  // looking down, +z up the screen
        v.projection = Matrix4x4::Perspective(60, 1, 0.3f, 100);
        v.background = Color::black();
        v.skyGradient = false;
        return v;
    }
    static RenderLight Light(bool shadows) {
        RenderLight l;
        l.direction = Vector3{-1, -1, 0}.normalized();
        l.shadows = shadows;
        l.shadowCenter = {0, 0, 0};
        l.shadowRadius = 4;
        return l;
    }
};

TEST_F(GlRendererTest, GroundBesideAnItemAwayFromTheLightIsInShadow) {
    auto groundMat = std::make_shared<Material>();
    groundMat->SetColor(Color(0.8f, 0.8f, 0.8f, 1));
    auto cubeMat = std::make_shared<Material>();
    cubeMat->SetColor(Color(0.9f, 0.3f, 0.2f, 1));
    auto ground = ShadowScene::Ground(), cube = ShadowScene::Cube();
    // 64 px span 2 * 8 * tan(30 deg) = 9.24 units: x = -1 (in the shadow) is column 25, x = +1.5
    // (open ground on the lit side) column 42; both on the middle row.
    auto brightness = [&](bool shadows, int column) {
        renderer_->BeginFrame(ShadowScene::View(), ShadowScene::Light(shadows));
        renderer_->Draw({ground, groundMat, Matrix4x4::identity()});
        renderer_->Draw({cube, cubeMat, Matrix4x4::identity()});
        renderer_->EndFrame();
        auto p = Pixel(renderer_->ReadPixels(), column, 32);
        return p[0] + p[1] + p[2];
    };
    const int shadowSide = brightness(true, 25), openGround = brightness(true, 42);
    EXPECT_LT(shadowSide, openGround * 3 / 4) << "shadow " << shadowSide << ", open ground " << openGround;
    // Without shadows both sides of the cube are lit alike: the darkening is the shadow.
    EXPECT_NEAR(brightness(false, 25), brightness(false, 42), 6);
    EXPECT_NEAR(brightness(false, 42), openGround, 6);
}

TEST_F(GlRendererTest, SlantedEdgeHasIntermediateColours) {
    // A white triangle whose right edge runs steeply across black rows: multisampled, the pixels
    // the edge cuts take shares of both colours.
    auto m = std::make_shared<Mesh>();
    m->SetVertices({{-2, -2, 0}, {-2, 2, 0}, {1.2f, -2, 0}});
    m->SetTriangles({0, 1, 2});
    auto mat = std::make_shared<Material>(std::string(Shader::kUnlit));
    mat->SetColor(Color::white());
    RenderView v = View();
    v.background = Color::black();
    renderer_->BeginFrame(v, RenderLight{});
    renderer_->Draw({m, mat, Matrix4x4::identity()});
    renderer_->EndFrame();
    Image img = renderer_->ReadPixels();
    int intermediate = 0;
    for (int y = 8; y < 56; ++y)
        for (int x = 0; x < 64; ++x) {
            int r = Pixel(img, x, y)[0];
            intermediate += r > 20 && r < 235;
        }
    EXPECT_GE(intermediate, 20);            // about one per row along the edge
    EXPECT_EQ(Pixel(img, 10, 40)[0], 255);  // inside
    EXPECT_EQ(Pixel(img, 60, 10)[0], 0);    // outside
}

// The vignette is folded into the scene's shaders, or with the edge filter into the filter; fog is
// worked out per vertex. Both must still show, on either path.
TEST_F(GlRendererTest, VignetteDarkensCornersAndFogFadesDistanceOnEitherPath) {
    for (bool smooth : {true, false}) {
        SCOPED_TRACE(smooth ? "edge filter" : "no edge filter");
        GlRenderer::Options options;
        options.smoothEdges = smooth;
        std::string error;
        auto renderer = GlRenderer::Create(*context_, options, &error);
        ASSERT_TRUE(renderer) << error;
        auto mat = std::make_shared<Material>(std::string(Shader::kUnlit));
        mat->SetColor(Color::white());
        auto frame = [&](RenderView v, float half, float z) {
            renderer->BeginFrame(v, RenderLight{});
            renderer->Draw({Square(half), mat, Matrix4x4::TRS({0, 0, z}, Quaternion::identity(), Vector3::one())});
            renderer->EndFrame();
            return renderer->ReadPixels();
        };
        RenderView v = View();
        v.vignette = 0.5f;
        Image img = frame(v, 10.0f, 0);  // fills the view
        EXPECT_EQ(Pixel(img, 32, 32)[0], 255);
        EXPECT_LT(Pixel(img, 0, 0)[0], 215) << "corner";
        v.vignette = 0;
        v.background = Color::black();
        v.fogStart = 10;
        v.fogEnd = 30;
        // A small square in the middle (fog comes from the vertices' distances, all about the centre's).
        EXPECT_EQ(Pixel(frame(v, 1.0f, 0), 32, 32)[0], 255);  // 5 units away: before the fog
        // 20 away: halfway into the fog, which weighs in with the square of that, a quarter.
        EXPECT_NEAR(Pixel(frame(v, 1.0f, 15), 32, 32)[0], 225, 12);
        EXPECT_LT(Pixel(frame(v, 1.0f, 40), 32, 32)[0], 3);  // beyond the fog's end: the background
    }
}

}  // namespace
