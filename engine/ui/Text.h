#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "engine/ui/Graphic.h"

class Font;

namespace UI {

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

// A UTF-8 label drawn with the renderer's font (CJK through its fallback font). Lines break at
// '\n' only; with bestFit a line too wide for the rectangle is drawn smaller. After each layout
// the box of every code point is kept, so a hyperlink component can hit-test its link ranges.
class Text : public Graphic {
public:
    std::string text;
    float fontSize = 40.0f;  // line height, reference units
    TextAnchor alignment = TextAnchor::MiddleCenter;
    bool bold = false;
    bool bestFit = true;
    float lineSpacing = 1.0f;
    Font* font = nullptr;  // null: the renderer's default font
    // A soft shadow copy under the glyphs (alpha 0: none); offset in reference units.
    Color shadowColor = Color::clear();
    Vector2 shadowOffset{0, -3};

    Text() { raycastTarget = false; }

    struct GlyphBox {
        std::size_t byteOffset = 0;  // where the code point starts in `text`
        std::size_t byteLength = 0;
        int line = 0;
        Rect2D rect;  // pixels: advance width × line height
    };
    // Boxes of the last layout (draw or Layout call), one per code point except '\n'.
    const std::vector<GlyphBox>& glyphBoxes() const { return boxes_; }
    // Index into glyphBoxes() of the box containing `point`, or -1.
    int GlyphAt(Vector2 point) const;
    // Lays the text out in its current screen rectangle with `font` (fills glyphBoxes()).
    void Layout(Font& font);
    // The pixel line height used by the last layout (after best fit).
    float laidOutPixelHeight() const { return pixelHeight_; }

    void Populate(DrawContext& context) override;

private:
    struct Line {
        std::string_view text;
        std::size_t offset = 0;
        Vector2 origin;  // baseline start
    };
    std::vector<Line> LayoutLines(Font& font, const Rect2D& rect, float pixelHeight);

    std::vector<GlyphBox> boxes_;
    float pixelHeight_ = 0;
};

}  // namespace UI
