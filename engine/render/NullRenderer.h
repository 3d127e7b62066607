#pragma once

#include <vector>

#include "engine/render/Renderer.h"

// The headless backend: draws nothing, but counts the draw calls the GL backend would issue
// (one per shadow-casting batch with shadows on, one per 3D batch, one for the sky or vignette, one
// per 2D run) and keeps what the last frame
// would have drawn, so tests can read it. CaptureToPng fails (there are no pixels).
class NullRenderer final : public Renderer {
public:
    explicit NullRenderer(int width = 540, int height = 960) : width_(width), height_(height) {}

    int width() const override { return width_; }
    int height() const override { return height_; }
    void Resize(int width, int height) {
        width_ = width;
        height_ = height;
    }

    bool CaptureToPng(const std::filesystem::path& path, std::string* error = nullptr) override;

    // The last finished frame.
    struct Frame {
        RenderView view;
        RenderLight light;
        std::vector<DrawItem> items;  // sorted so every batch is contiguous
        std::vector<Batch> batches;
        std::vector<Quad2D> quads;
        std::vector<Batch2D> batches2D;
    };
    const Frame& lastFrame() const { return last_; }
    int framesRendered() const { return frames_; }

protected:
    void RenderFrame(const RenderView& view, const RenderLight& light, const std::vector<DrawItem>& items,
                     const std::vector<Batch>& batches, const std::vector<Quad2D>& quads,
                     const std::vector<Batch2D>& batches2D, RenderStats& stats) override;

private:
    int width_;
    int height_;
    Frame last_;
    int frames_ = 0;
};
