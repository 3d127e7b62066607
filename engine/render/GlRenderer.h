#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/Image.h"
#include "engine/render/Renderer.h"

class GlContext;

// The OpenGL backend (desktop GL 3.3 core or GLES 3.0, one shader source for both). Frames are
// drawn into an offscreen framebuffer of the context's drawable size holding sRGB values, then
// edge-filtered (FXAA-style) or, with multisampling, resolved, so CaptureToPng reads exactly what
// the window shows, at any time; Present() draws it into the window and swaps.
//
// Look: flat-shaded low poly. Face normals come from screen-space derivatives of the world
// position in the fragment shader, so the ground and the sea, whose vertices move every frame,
// stay faceted without duplicating vertices or recalculating normals on the CPU. Lit in linear
// space by the one directional light plus a sky/ground ambient, emission added, optional distance
// fog (per vertex), a soft vertical sky gradient behind and an optional vignette (both folded into
// other passes: with the edge filter, the filter draws the sky where the scene left alpha 0 and
// applies the vignette; otherwise the scene's shaders apply the vignette and the sky is drawn after
// the opaque scene, only where it left the frame empty). Opaque batches are drawn nearest first, so
// the depth test spares the shading of what they hide.
// Shadows: a depth pass from the light into a square shadow map over the area around the
// camera's look point (RenderLight::shadowCenter / shadowRadius), read back with two bilinear
// hardware-compared taps (percentage-closer filtering, soft edges) at map coordinates the vertex
// shader works out, fading out at the area's border. The 2D pass blends as the screens were designed (sRGB values
// stored as they are) on desktop GL and into the edge-filtered (plain) frame everywhere; into an sRGB frame OpenGL ES
// always encodes, so there it is linearised and blends in linear space.
//
// Mesh vertex data is uploaded on first use and again when Mesh::version() changes (in place
// with glBufferSubData while the sizes stay the same); index data only when the triangle list
// changes. Items sharing a mesh and a material are one instanced draw.
class GlRenderer final : public Renderer {
public:
    struct Options {
        int msaaSamples = 0;      // 0 or 1 = no multisampling; limited to what the driver offers
        bool smoothEdges = true;  // without multisampling: an edge filter over the finished scene
        int shadowMapSize = 768;  // texels per side; 0 = never any shadows
    };

    // Needs `context` current on this thread and alive for the renderer's lifetime.
    // Null with *error set when the shaders do not compile.
    static std::unique_ptr<GlRenderer> Create(GlContext& context, std::string* error = nullptr);
    static std::unique_ptr<GlRenderer> Create(GlContext& context, const Options& options, std::string* error = nullptr);
    ~GlRenderer() override;

    int width() const override;
    int height() const override;

    bool CaptureToPng(const std::filesystem::path& path, std::string* error = nullptr) override;
    // The last finished frame as RGBA rows top to bottom (what CaptureToPng writes).
    Image ReadPixels();
    // Shows the last finished frame in the window (blit + swap).
    void Present();

    struct Impl;
    explicit GlRenderer(std::unique_ptr<Impl> impl);

protected:
    void RenderFrame(const RenderView& view, const RenderLight& light, const std::vector<DrawItem>& items,
                     const std::vector<Batch>& batches, const std::vector<Quad2D>& quads,
                     const std::vector<Batch2D>& batches2D, RenderStats& stats) override;

private:
    std::unique_ptr<Impl> impl_;
};
