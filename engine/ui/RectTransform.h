#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/math/Vector2.h"
#include "engine/render/Renderer.h"

class GameObject;

namespace UI {

class Canvas;

// Layout of a widget relative to its parent's rectangle (the common engine's RectTransform),
// in reference units of its canvas. The anchors are fractions of the parent rectangle; with
// equal anchors sizeDelta is the size, with spread anchors it is added to the anchored span.
// anchoredPosition moves the pivot from its anchor point. The object's Transform localScale (x, y)
// scales the widget and its children about the pivot (the animator uses it).
class RectTransform final : public Component {
public:
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 anchoredPosition{0, 0};
    Vector2 sizeDelta{100, 100};

    // Anchors at the parent's corners, no offset: fills the parent.
    void Stretch(float inset = 0.0f);

    struct Placement {
        Rect2D rect;          // pixels, bottom-left origin
        Vector2 scale{1, 1};  // pixels per reference unit along x and y, including every localScale
    };
    // Where this widget is on screen now: the chain of rect transforms up to the canvas (whose
    // own rectangle is the whole screen).
    Placement ScreenPlacement() const;
    Rect2D ScreenRect() const { return ScreenPlacement().rect; }

    // The layout step on its own: the rectangle inside `parent` (pixels) with `scale` pixels per
    // reference unit, before this widget's own localScale is applied.
    static Rect2D Place(const Rect2D& parent, Vector2 scale, Vector2 anchorMin, Vector2 anchorMax, Vector2 pivot,
                        Vector2 anchoredPosition, Vector2 sizeDelta);
    // Scales `rect` about its pivot by `factor`.
    static Rect2D ScaleAbout(const Rect2D& rect, Vector2 pivot, Vector2 factor);

    Canvas* canvas() const;
};

// A new object `name` under `parent` (null: the scene root) with a RectTransform: both anchors at
// the point `anchor` of the parent, the pivot (`pivot`, centre by default) `pos` away from it, `size`
// big, in reference units. The one builder of laid-out widgets.
GameObject* CreateRect(std::string name, GameObject* parent, Vector2 anchor, Vector2 pos, Vector2 size);
GameObject* CreateRect(std::string name, GameObject* parent, Vector2 anchor, Vector2 pivot, Vector2 pos, Vector2 size);
// A new object under `parent` whose RectTransform fills the parent (less `inset` on every side).
GameObject* CreateStretchedRect(std::string name, GameObject* parent, float inset = 0.0f);

}  // namespace UI
