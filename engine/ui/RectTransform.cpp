/*
 * Turns anchors, pivots and offsets into pixel rectangles and builds objects that carry this
 * layout. ScreenPlacement climbs from a widget to a canvas, or to an object without a laid-out
 * parent, and on the way back each level places itself inside its parent's finished rectangle.
 * Nothing is cached, so a changed anchor or scale counts from the next call, and each call walks
 * the whole chain.
 */
#include "engine/ui/RectTransform.h"

#include <utility>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/Canvas.h"

namespace UI {

void RectTransform::Stretch(float inset) {
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    anchoredPosition = {0, 0};
    // The inset counts twice because sizeDelta changes the whole span: 10 gives -20, which leaves
    // 10 units free on each side with a centred pivot.
    sizeDelta = {-2 * inset, -2 * inset};
}

Rect2D RectTransform::Place(const Rect2D& parent, Vector2 scale, Vector2 aMin, Vector2 aMax, Vector2 pivot,
                            Vector2 anchoredPosition, Vector2 sizeDelta) {
    float ax0 = parent.x + aMin.x * parent.width, ax1 = parent.x + aMax.x * parent.width;
    float ay0 = parent.y + aMin.y * parent.height, ay1 = parent.y + aMax.y * parent.height;
    // With a parent 200 pixels wide at x 0, anchors 0 and 1, sizeDelta.x -20 and scale 2, w is 200
    // - 40 = 160; a centred pivot then puts the left edge at 100 - 80 = 20.
    float w = (ax1 - ax0) + sizeDelta.x * scale.x;
    float h = (ay1 - ay0) + sizeDelta.y * scale.y;
    // The pivot sits at its anchor point (the anchors' span interpolated by the pivot) plus the offset.
    float px = ax0 + (ax1 - ax0) * pivot.x + anchoredPosition.x * scale.x;
    float py = ay0 + (ay1 - ay0) * pivot.y + anchoredPosition.y * scale.y;
    return {px - pivot.x * w, py - pivot.y * h, w, h};
}

Rect2D RectTransform::ScaleAbout(const Rect2D& r, Vector2 pivot, Vector2 f) {
    float px = r.x + pivot.x * r.width, py = r.y + pivot.y * r.height;
    float w = r.width * f.x, h = r.height * f.y;
    return {px - pivot.x * w, py - pivot.y * h, w, h};
}

RectTransform::Placement RectTransform::ScreenPlacement() const {
    Transform* t = transform();
    Vector3 ls = t->localScale();
    Canvas* own = gameObject()->GetComponent<Canvas>();
    Transform* parentT = t->parent();
    RectTransform* parentRt = parentT ? parentT->gameObject()->GetComponent<RectTransform>() : nullptr;
    if (own || !parentRt) {
        // A canvas (or a widget without a laid-out parent) covers the screen.
        Canvas* c = own ? own : canvas();
        float s = c ? c->ScaleFactor() : 1.0f;
        // Anchors, pivot and sizeDelta are ignored here, and localScale goes only into the
        // returned scale, not into the rectangle.
        return {Canvas::ScreenRect(), {s * ls.x, s * ls.y}};
    }
    Placement p = parentRt->ScreenPlacement();
    Rect2D r = Place(p.rect, p.scale, anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta);
    // Place worked with the parent's scale, so this widget's own localScale is applied afterwards,
    // about the pivot.
    if (ls.x != 1.0f || ls.y != 1.0f) r = ScaleAbout(r, pivot, {ls.x, ls.y});
    return {r, {p.scale.x * ls.x, p.scale.y * ls.y}};
}

Canvas* RectTransform::canvas() const { return gameObject()->GetComponentInParent<Canvas>(); }

GameObject* CreateRect(std::string name, GameObject* parent, Vector2 anchor, Vector2 pos, Vector2 size) {
    return CreateRect(std::move(name), parent, anchor, {0.5f, 0.5f}, pos, size);
}

GameObject* CreateRect(std::string name, GameObject* parent, Vector2 anchor, Vector2 pivot, Vector2 pos, Vector2 size) {
    GameObject* go = GameObject::Create(std::move(name), parent);
    auto* rt = go->AddComponent<RectTransform>();
    rt->anchorMin = rt->anchorMax = anchor;
    rt->pivot = pivot;
    rt->anchoredPosition = pos;
    rt->sizeDelta = size;
    return go;
}

GameObject* CreateStretchedRect(std::string name, GameObject* parent, float inset) {
    GameObject* go = GameObject::Create(std::move(name), parent);
    go->AddComponent<RectTransform>()->Stretch(inset);
    return go;
}

}  // namespace UI
