#include "engine/render/NullRenderer.h"

bool NullRenderer::CaptureToPng(const std::filesystem::path& path, std::string* error) {
    if (error) *error = "the null renderer has no pixels to capture to " + path.string();
    return false;
}

void NullRenderer::RenderFrame(const RenderView& view, const RenderLight& light, const std::vector<DrawItem>& items,
                               const std::vector<Batch>& batches, const std::vector<Quad2D>& quads,
                               const std::vector<Batch2D>& batches2D, RenderStats& stats) {
    // The same call pattern as the GL backend: sky, batches, vignette, 2D runs.
    stats.drawCalls = (view.skyGradient ? 1 : 0) + static_cast<int>(batches.size()) + (view.vignette > 0 ? 1 : 0) +
                      static_cast<int>(batches2D.size());
    last_ = Frame{view, light, items, batches, quads, batches2D};
    ++frames_;
}
