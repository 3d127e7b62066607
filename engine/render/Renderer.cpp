/*
 * Collects a frame's draws and hands them to the backend in grouped form. BeginFrame clears the
 * lists, Draw and the 2D calls fill them, and EndFrame sorts the 3D items, cuts them into batches
 * and calls RenderFrame. 2D quads are merged into runs as they arrive and never reordered, since
 * later quads must cover earlier ones. Outside a frame, submitted items and quads are dropped.
 */
#include "engine/render/Renderer.h"

#include <algorithm>
#include <cassert>

#include "engine/mesh/Mesh.h"
#include "engine/render/Font.h"
#include "engine/render/Material.h"

// Constructor and destructor are defined here because the header only forward-declares Font, and
// destroying the unique_ptr to it needs the full type.
Renderer::Renderer() = default;
Renderer::~Renderer() = default;

void Renderer::BeginFrame(const RenderView& view, const RenderLight& light) {
    assert(!inFrame_ && "BeginFrame called twice without EndFrame");
    view_ = view;
    light_ = light;
    items_.clear();
    quads_.clear();
    batches2D_.clear();
    clips_.clear();
    inFrame_ = true;
}

void Renderer::Draw(DrawItem item) {
    if (!inFrame_ || !item.mesh || !item.material || item.mesh->triangles.empty()) return;
    items_.push_back(std::move(item));
}

void Renderer::PushClip(Rect2D clip) {
    if (!clips_.empty()) {
        const Rect2D& o = clips_.back();
        float x0 = std::max(o.x, clip.x), y0 = std::max(o.y, clip.y);
        float x1 = std::min(o.x + o.width, clip.x + clip.width), y1 = std::min(o.y + o.height, clip.y + clip.height);
        // Intersecting x spans 0 to 100 and 80 to 150 gives x = 80, width 20. Spans that don't
        // meet would give a negative width, so it is held at 0, which DrawQuad treats as fully
        // clipped.
        clip = {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
    }
    clips_.push_back(clip);
}

void Renderer::PopClip() {
    if (!clips_.empty()) clips_.pop_back();
}

void Renderer::DrawQuad(const Quad2D& quad) {
    if (!inFrame_) return;
    bool clipped = !clips_.empty();
    Rect2D clip = clipped ? clips_.back() : Rect2D{};
    if (clipped && (clip.width <= 0 || clip.height <= 0)) return;  // fully clipped away
    bool merge = false;
    if (!batches2D_.empty()) {
        const Batch2D& last = batches2D_.back();
        const Quad2D& prev = quads_[last.firstQuad];
        // Only the latest run is compared, which preserves order: textures A, B, A make three
        // runs, not two. The run's first quad stands for its texture, as all quads in a run share
        // it.
        merge = prev.texture == quad.texture && last.clipped == clipped &&
                (!clipped || (last.clip.x == clip.x && last.clip.y == clip.y && last.clip.width == clip.width &&
                              last.clip.height == clip.height));
    }
    if (merge) {
        ++batches2D_.back().count;
    } else {
        batches2D_.push_back({quads_.size(), 1, clipped, clip});
    }
    quads_.push_back(quad);
}

void Renderer::DrawRect(Rect2D rect, Color color) {
    Quad2D q;
    q.rect = rect;
    q.color = color;
    DrawQuad(q);
}

Font* Renderer::defaultFont() {
    if (!defaultFontTried_) {
        // Set before loading, so a failed load is not tried again on every text call.
        defaultFontTried_ = true;
        defaultFont_ = Font::Load(Font::DefaultFontFiles());
    }
    return defaultFont_.get();
}

float Renderer::DrawText(std::string_view utf8, Vector2 origin, float pixelHeight, Color color, Font* font) {
    if (!font) font = defaultFont();
    if (!font) return 0.0f;
    std::vector<Quad2D> glyphs;
    float advance = font->Layout(utf8, origin, pixelHeight, color, glyphs);
    for (const Quad2D& q : glyphs) DrawQuad(q);
    return advance;
}

void Renderer::EndFrame() {
    if (!inFrame_) return;
    inFrame_ = false;
    // Group by material, then mesh, then the shadow flags: one instanced draw per group, fewest
    // state changes.
    auto flags = [](const DrawItem& d) { return (d.castShadows ? 2 : 0) | (d.receiveShadows ? 1 : 0); };
    // Pointer order has no meaning of its own; it just makes equal materials and meshes adjacent.
    // The stable sort keeps submission order inside a group.
    std::stable_sort(items_.begin(), items_.end(), [&flags](const DrawItem& a, const DrawItem& b) {
        if (a.material != b.material) return a.material.get() < b.material.get();
        if (a.mesh != b.mesh) return a.mesh.get() < b.mesh.get();
        return flags(a) < flags(b);
    });
    std::vector<Batch> batches;
    RenderStats stats;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (batches.empty() || items_[i].mesh != items_[batches.back().first].mesh ||
            items_[i].material != items_[batches.back().first].material ||
            flags(items_[i]) != flags(items_[batches.back().first])) {
            // Starts at count 0 because the increment below also counts this first item. Sorted
            // groups A, A, B become {0, 2} and {2, 1}.
            batches.push_back({i, 0});
        }
        ++batches.back().count;
        stats.triangles += static_cast<std::int64_t>(items_[i].mesh->triangles.size() / 3);
    }
    stats.objects = static_cast<int>(items_.size());
    stats.batches3D = static_cast<int>(batches.size());
    stats.quads2D = static_cast<int>(quads_.size());
    // The backend gets the stats by reference and can add its draw call count before they are
    // published through stats().
    RenderFrame(view_, light_, items_, batches, quads_, batches2D_, stats);
    stats_ = stats;
}
