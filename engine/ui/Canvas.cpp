#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Transform.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screen.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace UI {
namespace {
// Enabled canvases in enable order; sorted by sortingOrder when read.
std::vector<Canvas*>& Enabled() {
    static std::vector<Canvas*> list;
    return list;
}

// Tree order: an object's graphics, then its children in sibling order. A nested canvas draws
// itself in its own sorting order, so it is skipped here.
void DrawTree(Renderer& r, GameObject* go, float alpha, bool root) {
    if (!go->activeInHierarchy()) return;
    if (!root && go->GetComponent<Canvas>()) return;
    if (auto* g = go->GetComponent<CanvasGroup>()) alpha *= g->alpha;
    if (alpha <= 0.0f) return;
    for (auto* graphic : go->GetComponents<Graphic>()) {
        if (!graphic->isActiveAndEnabled()) continue;
        RectTransform::Placement p = graphic->rectTransform()->ScreenPlacement();
        DrawContext ctx{r, p.rect, p.scale, alpha};
        graphic->Populate(ctx);
    }
    Transform* t = go->transform();
    for (int i = 0; i < t->childCount(); ++i) DrawTree(r, t->GetChild(i)->gameObject(), alpha, false);
}
}  // namespace

float Canvas::ScaleFactor() const {
    if (scaleMode == ScaleMode::ConstantPixelSize) return scaleFactor;
    float rw = std::max(1.0f, referenceResolution.x), rh = std::max(1.0f, referenceResolution.y);
    float lw = std::log2(static_cast<float>(Screen::width()) / rw);
    float lh = std::log2(static_cast<float>(Screen::height()) / rh);
    float m = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
    return std::exp2(lw + (lh - lw) * m);
}

Rect2D Canvas::ScreenRect() {
    return {0, 0, static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
}

void Canvas::Awake() {
    if (!GetComponent<RectTransform>()) gameObject()->AddComponent<RectTransform>();
    EventSystem::Ensure();
}

// Also here: an engine reset frees objects without OnDisable.
Canvas::~Canvas() { std::erase(Enabled(), this); }

void Canvas::OnEnable() { Enabled().push_back(this); }

void Canvas::OnDisable() { std::erase(Enabled(), this); }

std::vector<Canvas*> Canvas::ActiveCanvases() {
    std::vector<Canvas*> out = Enabled();
    std::stable_sort(out.begin(), out.end(), [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    return out;
}

void Canvas::DrawAll(Renderer& renderer) {
    for (Canvas* c : ActiveCanvases()) c->Draw(renderer);
}

void Canvas::Draw(Renderer& renderer) {
    if (!isActiveAndEnabled()) return;
    DrawTree(renderer, gameObject(), 1.0f, true);
}

}  // namespace UI
