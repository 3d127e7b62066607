#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

class Font;
class Material;
class Mesh;
class Texture;

// What the camera sees this frame: matrices, clear colour and atmosphere. Pixels, origin at the
// bottom left.
struct RenderView {
    Matrix4x4 view = Matrix4x4::identity();
    Matrix4x4 projection = Matrix4x4::identity();
    Vector3 cameraPosition;
    // Bottom colour of the sky gradient; the top is this colour lifted toward white.
    Color background{0.56f, 0.80f, 0.96f, 1.0f};
    bool skyGradient = true;
    // Linear fog toward the background colour between these distances (world units); off when
    // fogEnd <= fogStart.
    float fogStart = 0.0f;
    float fogEnd = 0.0f;
    // 0 = no vignette; 0.2 darkens the corners by about a fifth.
    float vignette = 0.0f;
};

// Colours are written as a person picks them (sRGB, what a colour picker shows); the renderer
// lights in linear space and stores the frame as sRGB, so a surface lit straight on by the full
// light shows its colour as written.

// The one directional light plus a two-colour (sky / ground) ambient term, and its shadows: a
// square area of the ground, centred where the camera looks, is covered by a shadow map.

struct RenderLight {
    // Direction the light travels, world space (the light's forward axis).
    Vector3 direction{0.3f, -1.0f, 0.45f};
    Color color{1.0f, 0.97f, 0.92f, 1.0f};
    float intensity = 0.85f;
    Color ambientSky{0.58f, 0.60f, 0.66f, 1.0f};
    Color ambientGround{0.36f, 0.34f, 0.36f, 1.0f};
    bool shadows = false;
    Vector3 shadowCenter;         // world point the shadowed area is centred on
    float shadowRadius = 9.0f;    // half the side of that square (world units); shadows fade out at its edge
    float shadowStrength = 1.0f;  // 1: no direct light in the shadow; 0: no shadow
};

// One object to draw. The mesh and material are kept alive for the frame by the shared pointers.
struct DrawItem {
    std::shared_ptr<const Mesh> mesh;
    std::shared_ptr<const Material> material;
    Matrix4x4 model = Matrix4x4::identity();
    bool castShadows = true;     // drawn into the shadow map (opaque materials only)
    bool receiveShadows = true;  // darkened where the shadow map says the light is blocked
};

// A screen-space rectangle in pixels, origin bottom left.
struct Rect2D {
    float x = 0, y = 0, width = 0, height = 0;
};

// A coloured or textured quad of the 2D pass (drawn after the scene, in submission order).
struct Quad2D {
    Rect2D rect;
    Color color = Color::white();
    std::shared_ptr<const Texture> texture;  // null: plain colour
    Vector2 uvMin{0, 0};                     // texture coordinates of the bottom-left corner
    Vector2 uvMax{1, 1};                     // and of the top-right corner (v up)
    // Optional corner colours (bottom-left, bottom-right, top-right, top-left) multiplied in;
    // used for gradients. All white by default.
    Color corners[4] = {Color::white(), Color::white(), Color::white(), Color::white()};
};

// Counts of the last finished frame.
struct RenderStats {
    int drawCalls = 0;  // GL draw calls (or what the null backend would issue)
    int batches3D = 0;  // instanced batches of the 3D pass
    int objects = 0;    // DrawItems submitted
    std::int64_t triangles = 0;
    int quads2D = 0;
};

// The renderer: a frame is BeginFrame, any number of Draw / 2D calls, EndFrame. 3D draws are
// grouped by (mesh, material) and each group is one instanced draw, so many items sharing a
// shape and a material cost one call. The 2D pass keeps submission order and merges consecutive
// quads with the same texture and clip. Main thread only.
class Renderer {
public:
    Renderer();
    virtual ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Pixel size of the target (the window's drawable size or the offscreen target).
    virtual int width() const = 0;
    virtual int height() const = 0;

    void BeginFrame(const RenderView& view, const RenderLight& light);
    void Draw(DrawItem item);
    // 2D pass. Clips nest by intersection; an empty clip stack means the whole target.
    void PushClip(Rect2D clip);
    void PopClip();
    void DrawQuad(const Quad2D& quad);
    void DrawRect(Rect2D rect, Color color);
    // Text with its baseline's left end at `origin` (pixels, bottom-left origin); `pixelHeight`
    // is the font's line height. Uses the default font unless one is given. Returns the advance
    // width in pixels.
    float DrawText(std::string_view utf8, Vector2 origin, float pixelHeight, Color color, Font* font = nullptr);
    // Finishes the frame: sorts and issues the 3D batches, then the 2D pass.
    void EndFrame();

    // Writes the last finished frame's pixels as a PNG. False with *error set when that fails.
    virtual bool CaptureToPng(const std::filesystem::path& path, std::string* error = nullptr) = 0;

    const RenderStats& stats() const { return stats_; }

    // The font DrawText uses by default (DejaVu Sans, loaded on first use); null if none loads.
    Font* defaultFont();

    // One batch of the 3D pass: `count` items from `first` in the sorted item list, one mesh, one
    // material and the same shadow flags.
    struct Batch {
        std::size_t first = 0;
        std::size_t count = 0;
    };
    // One run of the 2D pass with one texture and one clip.
    struct Batch2D {
        std::size_t firstQuad = 0;
        std::size_t count = 0;
        bool clipped = false;
        Rect2D clip;
    };

protected:
    // Backend hooks. Render gets the items already sorted so that every batch is contiguous.
    virtual void RenderFrame(const RenderView& view, const RenderLight& light, const std::vector<DrawItem>& items,
                             const std::vector<Batch>& batches, const std::vector<Quad2D>& quads,
                             const std::vector<Batch2D>& batches2D, RenderStats& stats) = 0;

private:
    RenderView view_;
    RenderLight light_;
    std::vector<DrawItem> items_;
    std::vector<Quad2D> quads_;
    std::vector<Batch2D> batches2D_;
    std::vector<Rect2D> clips_;
    RenderStats stats_;
    std::unique_ptr<Font> defaultFont_;
    bool defaultFontTried_ = false;
    bool inFrame_ = false;
};
