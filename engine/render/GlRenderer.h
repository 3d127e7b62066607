#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/Image.h"
#include "engine/render/Renderer.h"

class GlContext;

// The OpenGL backend (desktop GL 3.3 core or GLES 3.0, one shader source for both). Frames are
// drawn into an offscreen framebuffer of the context's drawable size, so CaptureToPng can read the
// last finished frame at any time; Present() copies it to the window and swaps.
//
// Look: flat-shaded low poly. Face normals come from screen-space derivatives of the world
// position in the fragment shader, so the ground and the sea, whose vertices move every frame,
// stay faceted without duplicating vertices or recalculating normals on the CPU. Lit by the one
// directional light plus a sky/ground ambient, emission added, optional distance fog, a soft
// vertical sky gradient behind and an optional vignette.
//
// Mesh vertex data is uploaded on first use and again when Mesh::version() changes (in place
// with glBufferSubData while the sizes stay the same); index data only when the triangle list
// changes. Items sharing a mesh and a material are one instanced draw.
class GlRenderer final : public Renderer {
public:
    struct Options {
        int msaaSamples = 0;  // 0 = no multisampling (the software rasteriser is slow with it)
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
