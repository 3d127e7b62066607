#pragma once

#include "engine/core/Behaviour.h"
#include "engine/math/Color.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Sprite.h"

class Font;

namespace UI {

class Canvas;
class RectTransform;

// What a graphic draws into: the quad list of its canvas (which batches and submits them), its
// rectangle on screen and the alpha of the groups above it.
struct DrawContext {
    std::vector<Quad2D>& out;
    Font* font;           // the renderer's default font (null when none loads)
    Rect2D rect;          // pixels, bottom-left origin
    Vector2 scale{1, 1};  // pixels per reference unit
    float alpha = 1.0f;   // product of the CanvasGroup alphas above (and on) the object
};

// Base of every visible widget: a colour, whether the pointer can hit it, and a draw hook. Needs a
// RectTransform on its object (added on creation when missing).
class Graphic : public Behaviour {
public:
    Graphic();

    Color color = Color::white();
    bool raycastTarget = true;

    // Colour multiplied in by a Button's press / disabled tint.
    Color tint() const { return tint_; }
    void SetTint(Color tint) { tint_ = tint; }
    // color × tint × alpha of the groups, as drawn.
    Color DrawColor(float groupAlpha) const;

    RectTransform* rectTransform() const { return rect_; }
    Canvas* canvas() const;

    // Draws the widget; called by its canvas in tree order while the graphic is enabled and active.
    virtual void Populate(DrawContext& context) = 0;
    // Whether a point (pixels) hits the widget; the rectangle by default.
    virtual bool Contains(Vector2 point) const;

    // Drawing helpers shared by the widgets (all quads sample the UI atlas, so they batch).
    static void DrawSprite(std::vector<Quad2D>& out, const Rect2D& rect, const Sprite& sprite, Color color);
    // Rounded rectangle; radius in pixels, limited to half the shorter side.
    static void DrawRoundedRect(std::vector<Quad2D>& out, const Rect2D& rect, float radius, Color color);
    // Soft drop shadow under a rounded rectangle: `softness` pixels of fall-off outside it.
    static void DrawSoftShadow(std::vector<Quad2D>& out, const Rect2D& rect, float radius, float softness, Color color);
    // Cuts the quads from index `first` on to `clip` (texture coordinates follow).
    static void ClipQuads(std::vector<Quad2D>& quads, std::size_t first, const Rect2D& clip);

private:
    RectTransform* rect_ = nullptr;
    Color tint_ = Color::white();
};

}  // namespace UI
