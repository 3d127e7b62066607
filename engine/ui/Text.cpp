/*
 * Splits a label into lines, shrinks them to fit, aligns them and either draws them or records a
 * box for each code point. Populate and Layout both go through LayoutLines, which leaves the final
 * height in pixelHeight_; they must read it after that call, not before. Layout alone rebuilds the
 * boxes that GlyphAt searches. The lines are views into the text member, so the string must not
 * change while they are in use.
 */
#include "engine/ui/Text.h"

#include <algorithm>

#include "engine/render/Font.h"
#include "engine/ui/RectTransform.h"

namespace UI {
namespace {
std::size_t Utf8Length(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead >> 5) == 0x6) return 2;
    if ((lead >> 4) == 0xE) return 3;
    if ((lead >> 3) == 0x1E) return 4;
    return 1;  // stray byte: the font draws it as one replacement glyph
}
}  // namespace

std::vector<Text::Line> Text::LayoutLines(Font& f, const Rect2D& rect, float pixelHeight) {
    std::vector<Line> lines;
    std::string_view all = text;
    std::size_t begin = 0;
    while (true) {
        std::size_t nl = all.find('\n', begin);
        std::size_t end = nl == std::string_view::npos ? all.size() : nl;
        // Empty text, or text after a final '\n', still gives one empty line, so lines is never
        // empty and size() - 1 below cannot wrap around.
        lines.push_back({all.substr(begin, end - begin), begin, {}});
        if (nl == std::string_view::npos) break;
        begin = nl + 1;
    }
    std::vector<float> widths;
    float widest = 0;
    for (const Line& l : lines) {
        widths.push_back(f.MeasureText(l.text, pixelHeight));
        widest = std::max(widest, widths.back());
    }
    if (bestFit && widest > rect.width && rect.width > 0) {
        // One factor serves all lines, so they keep a common size: a widest line of 400 in a
        // rectangle of 300 gives 0.75, and a height of 40 becomes 30. The widths are scaled along
        // instead of being measured again.
        float k = rect.width / widest;
        pixelHeight *= k;
        for (float& w : widths) w *= k;
    }
    pixelHeight_ = pixelHeight;
    Font::LineMetrics m = f.Metrics(pixelHeight);
    float step = m.lineHeight() * lineSpacing;
    // The line step counts only between lines; the first ascent and last descent close the block.
    float block = m.ascent + m.descent + step * static_cast<float>(lines.size() - 1);
    // The enum runs row by row, three to a row: MiddleRight is 5, so column 2 and row 1.
    // Reordering TextAnchor breaks this.
    int col = static_cast<int>(alignment) % 3, row = static_cast<int>(alignment) / 3;
    float top = row == 0   ? rect.y + rect.height
                : row == 1 ? rect.y + rect.height * 0.5f + block * 0.5f
                           : rect.y + block;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        float x = col == 0   ? rect.x
                  : col == 1 ? rect.x + (rect.width - widths[i]) * 0.5f
                             : rect.x + rect.width - widths[i];
        // Y points up, so the first baseline lies one ascent below the top and later ones go down
        // by a step each.
        lines[i].origin = {x, top - m.ascent - step * static_cast<float>(i)};
    }
    return lines;
}

void Text::Layout(Font& f) {
    RectTransform::Placement p = rectTransform()->ScreenPlacement();
    std::vector<Line> lines = LayoutLines(f, p.rect, fontSize * p.scale.y);
    boxes_.clear();
    Font::LineMetrics m = f.Metrics(pixelHeight_);
    for (std::size_t li = 0; li < lines.size(); ++li) {
        const Line& l = lines[li];
        std::size_t i = 0;
        float x = 0;
        while (i < l.text.size()) {
            // Cut to the bytes left, so a sequence broken off at the end of the line cannot reach
            // past it.
            std::size_t len = std::min(Utf8Length(static_cast<unsigned char>(l.text[i])), l.text.size() - i);
            // Measures the whole prefix each time, so box edges follow the font's width for the
            // text so far, and neighbouring boxes meet without a gap.
            float next = f.MeasureText(l.text.substr(0, i + len), pixelHeight_);
            GlyphBox b;
            b.byteOffset = l.offset + i;
            b.byteLength = len;
            b.line = static_cast<int>(li);
            b.rect = {l.origin.x + x, l.origin.y - m.descent, next - x, m.ascent + m.descent};
            boxes_.push_back(b);
            x = next;
            i += len;
        }
    }
}

int Text::GlyphAt(Vector2 p) const {
    for (std::size_t i = 0; i < boxes_.size(); ++i) {
        const Rect2D& r = boxes_[i].rect;
        // The right and top edges are excluded, so a point on the border of two neighbours belongs
        // to just one.
        if (p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height) return static_cast<int>(i);
    }
    return -1;
}

void Text::Populate(DrawContext& ctx) {
    if (text.empty()) return;
    Font* f = font ? font : ctx.font;
    if (!f) return;
    Color c = DrawColor(ctx.alpha);
    std::vector<Line> lines = LayoutLines(*f, ctx.rect, fontSize * ctx.scale.y);
    float ph = pixelHeight_;
    // Faux bold: a second pass shifted by a few percent of the size.
    float boldShift = bold ? std::max(1.0f, ph * 0.035f) : 0.0f;
    for (const Line& l : lines) {
        if (shadowColor.a > 0) {
            Color sc = shadowColor;
            // The shadow fades with the text: 0.5 under text at 0.5 is drawn at 0.25.
            sc.a *= c.a;
            Vector2 o{l.origin.x + shadowOffset.x * ctx.scale.x, l.origin.y + shadowOffset.y * ctx.scale.y};
            f->Layout(l.text, o, ph, sc, ctx.out);
            if (bold) f->Layout(l.text, {o.x + boldShift, o.y}, ph, sc, ctx.out);
        }
        f->Layout(l.text, l.origin, ph, c, ctx.out);
        if (bold) f->Layout(l.text, {l.origin.x + boldShift, l.origin.y}, ph, c, ctx.out);
    }
}

}  // namespace UI
