#pragma once

#include <functional>
#include <vector>

#include "engine/core/EngineSystem.h"

class Renderer;

// The frame loop's render step: draws every enabled MeshRenderer on an active object through
// Camera::main() lit by Light::main() (with its shadows over RenderSettings::shadowDistance
// around the point the camera looks at on the ground), then the 2D overlays (UI canvases, the ad layer's shown
// adverts) in ascending order, then calls `present` (the windowed runner's blit + swap). With no
// camera only the overlays are drawn, over the default background. Add it with
// Engine::AddSystem(..., RenderSystem::kOrder). Main thread only.
class RenderSystem final : public EngineSystem {
public:
    static constexpr int kOrder = 100;
    using Overlay = std::function<void(Renderer&)>;

    explicit RenderSystem(Renderer& renderer, std::function<void()> present = {})
        : renderer_(renderer), present_(std::move(present)) {}

    Renderer& renderer() { return renderer_; }

    // Returns an id for RemoveOverlay. Lower `order` draws first (below).
    int AddOverlay(Overlay overlay, int order = 0);
    void RemoveOverlay(int id);

    // Draws one frame now (what Render() does).
    void RenderNow();

    void Render() override { RenderNow(); }

    // The system registered with the engine, or null.
    static RenderSystem* Current();

private:
    struct Entry {
        int id;
        int order;
        Overlay overlay;
    };
    Renderer& renderer_;
    std::function<void()> present_;
    std::vector<Entry> overlays_;
    int nextId_ = 1;
};
