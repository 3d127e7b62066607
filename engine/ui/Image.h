#pragma once

#include "engine/ui/Graphic.h"

namespace UI {

// A colour rectangle, optionally with a sprite, rounded corners and a soft shadow; with type
// Filled it shows only fillAmount of itself (horizontal, vertical or radial around the centre).
class Image final : public Graphic {
public:
    enum class Type { Simple, Filled };
    enum class FillMethod { Horizontal, Vertical, Radial360 };
    // Horizontal: Left 0, Right 1. Vertical: Bottom 0, Top 1. Radial360: Bottom 0, Right 1, Top 2,
    // Left 3 (where the filled arc starts).
    enum Origin { OriginLeft = 0, OriginRight = 1, OriginBottom = 0, OriginTop = 1 };
    enum RadialOrigin { RadialBottom = 0, RadialRight = 1, RadialTop = 2, RadialLeft = 3 };

    Sprite sprite;
    Type type = Type::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    int fillOrigin = 0;
    bool fillClockwise = true;

    float cornerRadius = 0.0f;  // reference units; ignored with a sprite
    bool shadow = false;
    Color shadowColor{0.05f, 0.07f, 0.2f, 0.28f};
    Vector2 shadowOffset{0, -10};  // reference units
    float shadowSoftness = 22.0f;  // reference units

    float fillAmount() const { return fillAmount_; }
    // Clamped to 0 … 1.
    void SetFillAmount(float amount);

    void Populate(DrawContext& context) override;

    // The radial fill as horizontal strips: appends the filled part of `rect` as quads of at most
    // `rowHeight` pixels, texture coordinates mapped linearly from `sprite`. Exact up to the
    // strip height; also used by tests to check coverage.
    static void RadialQuads(const Rect2D& rect, const Sprite& sprite, Color color, float amount, int origin,
                            bool clockwise, float rowHeight, std::vector<Quad2D>& out);

private:
    float fillAmount_ = 1.0f;
};

}  // namespace UI
