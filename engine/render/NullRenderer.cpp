#include "engine/render/NullRenderer.h"

#include "engine/render/Material.h"

bool NullRenderer::CaptureToPng(const std::filesystem::path& path, std::string* error) {
    if (error) *error = "the null renderer has no pixels to capture to " + path.string();
    return false;
}

void NullRenderer::RenderFrame(const RenderView& view, const RenderLight& light, const std::vector<DrawItem>& items,
                               const std::vector<Batch>& batches, const std::vector<Quad2D>& quads,
                               const std::vector<Batch2D>& batches2D, RenderStats& stats) {
    // The same call pattern as the GL backend: the shadow pass (opaque casters), the batches, the
    // sky (which also carries the vignette over an empty background), the 2D runs.
    int casters = 0;
    if (light.shadows && light.shadowStrength > 0.0f) {
        for (const Batch& b : batches) {
            const DrawItem& item = items[b.first];
            casters += item.castShadows && item.material->color().a >= 0.999f;
        }
    }
    stats.drawCalls = casters + static_cast<int>(batches.size()) + (view.skyGradient || view.vignette > 0 ? 1 : 0) +
                      static_cast<int>(batches2D.size());
    last_ = Frame{view, light, items, batches, quads, batches2D};
    ++frames_;
}
