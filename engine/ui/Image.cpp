/*
 * Draws an image as a sprite or a rounded rectangle, whole or filled in part, with an optional
 * shadow. Populate pushes the shadow first so that the body covers it, then picks one path: the
 * whole shape, a radial sweep built from rows, or a straight bar cut from one side. In the bar a
 * sprite has its texture range cropped with the rectangle, while a plain bar keeps its rounded
 * ends.
 */
#include "engine/ui/Image.h"

#include <algorithm>
#include <cmath>

#include "engine/math/Mathf.h"

namespace UI {

void Image::SetFillAmount(float amount) { fillAmount_ = std::clamp(amount, 0.0f, 1.0f); }

namespace {
Sprite CropUv(const Sprite& s, float u0, float v0, float u1, float v1) {
    Sprite c = s;
    c.uvMin = {s.uvMin.x + (s.uvMax.x - s.uvMin.x) * u0, s.uvMin.y + (s.uvMax.y - s.uvMin.y) * v0};
    c.uvMax = {s.uvMin.x + (s.uvMax.x - s.uvMin.x) * u1, s.uvMin.y + (s.uvMax.y - s.uvMin.y) * v1};
    return c;
}

// Clockwise (or counter-clockwise) angle of `p` from the start direction, 0 … 2π.
float SweepAngle(float dx, float dy, float start, bool clockwise) {
    float phi = std::atan2(dy, dx);
    float a = clockwise ? start - phi : phi - start;
    // fmod keeps the sign, hence the added turn. Clockwise from the top (π/2), a point to the
    // right gives π/2, and one to the left gives -π/2, which becomes 3π/2.
    a = std::fmod(a, 2 * Mathf::PI);
    if (a < 0) a += 2 * Mathf::PI;
    return a;
}
}  // namespace

void Image::RadialQuads(const Rect2D& rect, const Sprite& sprite, Color color, float amount, int origin, bool clockwise,
                        float rowHeight, std::vector<Quad2D>& out) {
    amount = std::clamp(amount, 0.0f, 1.0f);
    if (amount <= 0 || rect.width <= 0 || rect.height <= 0) return;
    Sprite s = sprite ? sprite : Atlas::White();
    auto quad = [&](float x0, float x1, float y0, float y1) {
        Quad2D q;
        q.rect = {x0, y0, x1 - x0, y1 - y0};
        q.color = color;
        q.texture = s.texture;
        float u0 = (x0 - rect.x) / rect.width, u1 = (x1 - rect.x) / rect.width;
        float v0 = (y0 - rect.y) / rect.height, v1 = (y1 - rect.y) / rect.height;
        q.uvMin = {s.uvMin.x + (s.uvMax.x - s.uvMin.x) * u0, s.uvMin.y + (s.uvMax.y - s.uvMin.y) * v0};
        q.uvMax = {s.uvMin.x + (s.uvMax.x - s.uvMin.x) * u1, s.uvMin.y + (s.uvMax.y - s.uvMin.y) * v1};
        out.push_back(q);
    };
    if (amount >= 1.0f) {
        quad(rect.x, rect.x + rect.width, rect.y, rect.y + rect.height);
        return;
    }
    static constexpr float kStart[4] = {-Mathf::PI / 2, 0.0f, Mathf::PI / 2, Mathf::PI};
    // Starts are bottom, right, top and left for 0 to 3; the double modulo also wraps negative
    // values, so -1 becomes 3.
    float start = kStart[((origin % 4) + 4) % 4];
    float limit = amount * 2 * Mathf::PI;
    float cx = rect.x + rect.width * 0.5f, cy = rect.y + rect.height * 0.5f;
    float end = clockwise ? start - limit : start + limit;  // direction of the fill's far edge
    float x0 = rect.x, x1 = rect.x + rect.width;
    // A floor on the step keeps the loop moving when a caller passes zero.
    rowHeight = std::max(rowHeight, 0.25f);
    for (float y = rect.y; y < rect.y + rect.height; y += rowHeight) {
        float yTop = std::min(y + rowHeight, rect.y + rect.height);
        float dy = (y + yTop) * 0.5f - cy;
        // Coverage along the row changes only at the centre line and where the far edge's ray
        // crosses the row.
        float cuts[4] = {x0, cx, x1, x1};
        int n = 3;
        float sy = std::sin(end), cxEnd = std::cos(end);
        // The far edge is a ray from the centre, so it meets only rows on its own side; a nearly
        // level one is left out, which also avoids dividing by almost zero. At π/4 and dy = 10 it
        // crosses 10 to the right of the centre.
        if (std::abs(sy) > 1e-6f && sy * dy > 0) {
            float xb = cx + dy * cxEnd / sy;
            if (xb > x0 && xb < x1) cuts[n++] = xb;
        }
        std::sort(cuts, cuts + n);
        float runStart = 0;
        bool inRun = false;
        for (int i = 0; i + 1 < n; ++i) {
            float a = cuts[i], b = cuts[i + 1];
            if (b <= a) continue;
            // No cut lies inside a piece, so its midpoint decides for all of it; neighbouring
            // covered pieces join into one quad.
            bool covered = SweepAngle((a + b) * 0.5f - cx, dy, start, clockwise) <= limit;
            if (covered && !inRun) {
                runStart = a;
                inRun = true;
            } else if (!covered && inRun) {
                quad(runStart, a, y, yTop);
                inRun = false;
            }
        }
        if (inRun) quad(runStart, cuts[n - 1], y, yTop);
    }
}

void Image::Populate(DrawContext& ctx) {
    std::vector<Quad2D>& r = ctx.out;
    Color c = DrawColor(ctx.alpha);
    if (c.a <= 0.0f) return;
    const Rect2D& rect = ctx.rect;
    float radius = sprite ? 0.0f : cornerRadius * ctx.scale.y;
    if (shadow) {
        Rect2D s{rect.x + shadowOffset.x * ctx.scale.x, rect.y + shadowOffset.y * ctx.scale.y, rect.width, rect.height};
        Color sc = shadowColor;
        sc.a *= c.a;
        DrawSoftShadow(r, s, radius, shadowSoftness * ctx.scale.y, sc);
    }
    if (type == Type::Simple || fillAmount_ >= 1.0f) {
        if (sprite) DrawSprite(r, rect, sprite, c);
        else DrawRoundedRect(r, rect, radius, c);
        return;
    }
    float f = fillAmount_;
    if (f <= 0.0f) return;
    if (fillMethod == FillMethod::Radial360) {
        // One-pixel strips: the edge of the sweep stays smooth at any size.
        RadialQuads(rect, sprite, c, f, fillOrigin, fillClockwise, 1.0f, r);
        return;
    }
    bool horizontal = fillMethod == FillMethod::Horizontal;
    bool fromEnd = fillOrigin == 1;  // right or top
    Rect2D part = rect;
    if (horizontal) {
        // A width of 200 at x = 10 with a fill of 0.25 from the right gives 50 wide at x = 160,
        // and below a texture range from 0.75 to 1.
        part.width = rect.width * f;
        if (fromEnd) part.x = rect.x + rect.width - part.width;
    } else {
        part.height = rect.height * f;
        if (fromEnd) part.y = rect.y + rect.height - part.height;
    }
    if (sprite) {
        float u0 = horizontal ? (part.x - rect.x) / rect.width : 0.0f;
        float u1 = horizontal ? u0 + f : 1.0f;
        float v0 = horizontal ? 0.0f : (part.y - rect.y) / rect.height;
        float v1 = horizontal ? 1.0f : v0 + f;
        DrawSprite(r, part, CropUv(sprite, u0, v0, u1, v1), c);
        return;
    }
    float across = horizontal ? part.height : part.width;
    float along = horizontal ? part.width : part.height;
    float rr = std::min(radius, across * 0.5f);
    // A bar 20 high with radius 10 needs a length of 20 for both ends; at 10 long, a 20 × 20 disc
    // is drawn and cut to 10.
    if (along >= 2 * rr) {
        DrawRoundedRect(r, part, rr, c);
        return;
    }
    // Shorter than its two rounded ends: a full-length end clipped to the filled part.
    Rect2D cap = part;
    if (horizontal) {
        cap.width = 2 * rr;
        if (fromEnd) cap.x = part.x + part.width - cap.width;
    } else {
        cap.height = 2 * rr;
        if (fromEnd) cap.y = part.y + part.height - cap.height;
    }
    // Marks where the cap's quads start, so that a shadow already in the list is not cut.
    std::size_t first = r.size();
    DrawRoundedRect(r, cap, rr, c);
    ClipQuads(r, first, part);
}

}  // namespace UI
