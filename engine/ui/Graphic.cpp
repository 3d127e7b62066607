/*
 * Gives widgets their hit test and final colour, and builds the quads they draw with. The drawing
 * helpers only append to the list they are given; rounded rectangles and soft shadows share one
 * nine-slice routine, fed with a different atlas sprite and radius. ClipQuads works afterwards on
 * the tail of such a list, so a caller notes the list's size before drawing what it wants cut.
 */
#include "engine/ui/Graphic.h"

#include <algorithm>

#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace UI {

Graphic::Graphic() {
    rect_ = gameObject()->GetComponent<RectTransform>();
    if (!rect_) rect_ = gameObject()->AddComponent<RectTransform>();
}

Color Graphic::DrawColor(float groupAlpha) const {
    Color c = color * tint_;
    c.a *= groupAlpha;
    return c;
}

Canvas* Graphic::canvas() const { return gameObject()->GetComponentInParent<Canvas>(); }

bool Graphic::Contains(Vector2 p) const {
    Rect2D r = rect_->ScreenRect();
    // Left and bottom edges count, right and top do not, so a point on the border of two touching
    // widgets hits only one of them.
    return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height;
}

void Graphic::DrawSprite(std::vector<Quad2D>& r, const Rect2D& rect, const Sprite& sprite, Color color) {
    Quad2D q;
    q.rect = rect;
    q.color = color;
    q.texture = sprite.texture;
    q.uvMin = sprite.uvMin;
    q.uvMax = sprite.uvMax;
    r.push_back(q);
}

namespace {
// Nine quads: corners from the quarters of `source`, edges and centre from its middle texels.
void NineSlice(std::vector<Quad2D>& r, const Rect2D& rect, float radius, const Sprite& source, Color color) {
    // For a rectangle from 0 to 100 with radius 20 the cuts are 0, 20, 80 and 100; the corners
    // keep their size and the middle stretches.
    float x[4] = {rect.x, rect.x + radius, rect.x + rect.width - radius, rect.x + rect.width};
    float y[4] = {rect.y, rect.y + radius, rect.y + rect.height - radius, rect.y + rect.height};
    float um = (source.uvMin.x + source.uvMax.x) * 0.5f, vm = (source.uvMin.y + source.uvMax.y) * 0.5f;
    float u[4] = {source.uvMin.x, um, um, source.uvMax.x};
    float v[4] = {source.uvMin.y, vm, vm, source.uvMax.y};
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
            // With radius 50 on a width of 100 the middle column is empty and left out.
            if (x[i + 1] <= x[i] || y[j + 1] <= y[j]) continue;
            Quad2D q;
            q.rect = {x[i], y[j], x[i + 1] - x[i], y[j + 1] - y[j]};
            q.color = color;
            q.texture = source.texture;
            q.uvMin = {u[i], v[j]};
            q.uvMax = {u[i + 1], v[j + 1]};
            r.push_back(q);
        }
    }
}
}  // namespace

void Graphic::DrawRoundedRect(std::vector<Quad2D>& r, const Rect2D& rect, float radius, Color color) {
    if (rect.width <= 0 || rect.height <= 0 || color.a <= 0) return;
    radius = std::clamp(radius, 0.0f, std::min(rect.width, rect.height) * 0.5f);
    if (radius < 0.5f) {
        DrawSprite(r, rect, Atlas::White(), color);
        return;
    }
    NineSlice(r, rect, radius, Atlas::Disc(), color);
}

void Graphic::DrawSoftShadow(std::vector<Quad2D>& r, const Rect2D& rect, float radius, float softness, Color color) {
    if (rect.width <= 0 || rect.height <= 0 || color.a <= 0) return;
    Rect2D grown{rect.x - softness, rect.y - softness, rect.width + 2 * softness, rect.height + 2 * softness};
    // A radius of 8 with softness 10 becomes 18, so the outer curve follows the grown rectangle.
    float rr = std::clamp(radius + softness, 1.0f, std::min(grown.width, grown.height) * 0.5f);
    NineSlice(r, grown, rr, Atlas::SoftDisc(), color);
}

void Graphic::ClipQuads(std::vector<Quad2D>& quads, std::size_t first, const Rect2D& clip) {
    // Kept quads are packed towards first in their order; w never passes i, so nothing unread is
    // overwritten.
    std::size_t w = first;
    for (std::size_t i = first; i < quads.size(); ++i) {
        Quad2D q = quads[i];
        float x0 = std::max(q.rect.x, clip.x), x1 = std::min(q.rect.x + q.rect.width, clip.x + clip.width);
        float y0 = std::max(q.rect.y, clip.y), y1 = std::min(q.rect.y + q.rect.height, clip.y + clip.height);
        if (x1 <= x0 || y1 <= y0) continue;
        // Interpolates along the uncut quad: cutting 0 to 100 at 25 makes a texture range of 0 to
        // 1 start at 0.25.
        auto u = [&](float x) { return q.uvMin.x + (q.uvMax.x - q.uvMin.x) * (x - q.rect.x) / q.rect.width; };
        auto v = [&](float y) { return q.uvMin.y + (q.uvMax.y - q.uvMin.y) * (y - q.rect.y) / q.rect.height; };
        Quad2D c = q;
        c.rect = {x0, y0, x1 - x0, y1 - y0};
        c.uvMin = {u(x0), v(y0)};
        c.uvMax = {u(x1), v(y1)};
        quads[w++] = c;
    }
    quads.resize(w);
}

}  // namespace UI
