#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Transform.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screen.h"
#include "engine/render/Texture.h"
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

// A run of quads of one graphic with one texture: the unit the batcher reorders.
struct Element {
    std::size_t first = 0, count = 0;
    const Texture* texture = nullptr;
    Rect2D bounds;
    int depth = 0;
    int textureRank = 0;
};

struct Collector {
    std::vector<Quad2D> quads;
    std::vector<Element> elements;
    Font* font = nullptr;
};

// Tree order: an object's graphics, then its children in sibling order. A nested canvas draws
// itself in its own sorting order, so it is skipped here.
void DrawTree(Collector& c, GameObject* go, float alpha, bool root) {
    if (!go->activeInHierarchy()) return;
    if (!root && go->GetComponent<Canvas>()) return;
    if (auto* g = go->GetComponent<CanvasGroup>()) alpha *= g->alpha;
    if (alpha <= 0.0f) return;
    for (auto* graphic : go->GetComponents<Graphic>()) {
        if (!graphic->isActiveAndEnabled()) continue;
        RectTransform::Placement p = graphic->rectTransform()->ScreenPlacement();
        std::size_t first = c.quads.size();
        DrawContext ctx{c.quads, c.font, p.rect, p.scale, alpha};
        graphic->Populate(ctx);
        for (std::size_t i = first; i < c.quads.size(); ++i) {
            const Quad2D& q = c.quads[i];
            const Texture* t = q.texture.get();
            if (c.elements.empty() || c.elements.back().first + c.elements.back().count != i ||
                c.elements.back().texture != t || i == first) {
                c.elements.push_back({i, 0, t, q.rect, 0, 0});
            }
            Element& e = c.elements.back();
            ++e.count;
            float x0 = std::min(e.bounds.x, q.rect.x), y0 = std::min(e.bounds.y, q.rect.y);
            float x1 = std::max(e.bounds.x + e.bounds.width, q.rect.x + q.rect.width);
            float y1 = std::max(e.bounds.y + e.bounds.height, q.rect.y + q.rect.height);
            e.bounds = {x0, y0, x1 - x0, y1 - y0};
        }
    }
    Transform* t = go->transform();
    for (int i = 0; i < t->childCount(); ++i) DrawTree(c, t->GetChild(i)->gameObject(), alpha, false);
}

bool Overlap(const Rect2D& a, const Rect2D& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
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
    Collector c;
    c.font = renderer.defaultFont();
    DrawTree(c, gameObject(), 1.0f, true);
    // Batching (as the common engine's canvas does): an element must come after every earlier
    // element it overlaps that uses another texture, so its depth is one more than theirs (equal
    // for the same texture). Sorting by depth, then texture, then tree order keeps the picture
    // and lets the renderer merge runs of one texture: text and shapes no longer alternate.
    std::vector<Element>& el = c.elements;
    std::vector<const Texture*> ranks;
    for (std::size_t i = 0; i < el.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            if (!Overlap(el[i].bounds, el[j].bounds)) continue;
            el[i].depth = std::max(el[i].depth, el[j].depth + (el[j].texture != el[i].texture ? 1 : 0));
        }
        auto it = std::find(ranks.begin(), ranks.end(), el[i].texture);
        el[i].textureRank = static_cast<int>(it - ranks.begin());
        if (it == ranks.end()) ranks.push_back(el[i].texture);
    }
    std::vector<std::size_t> order(el.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (el[a].depth != el[b].depth) return el[a].depth < el[b].depth;
        return el[a].textureRank < el[b].textureRank;
    });
    for (std::size_t k : order) {
        for (std::size_t q = el[k].first; q < el[k].first + el[k].count; ++q) renderer.DrawQuad(c.quads[q]);
    }
}

}  // namespace UI
