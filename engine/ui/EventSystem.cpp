/*
 * Finds the widget under the pointer, sends it down, up and click, and hooks canvas drawing into
 * the render system. BeforeUpdate resolves a press to one handler and holds it, with a reference
 * to its owning object, until the release, so the up reaches it wherever the pointer has moved as
 * long as that object exists. BeginFrame checks the overlay registration each frame, and Shutdown
 * takes it down.
 */
#include "engine/ui/EventSystem.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/PointerHandler.h"

namespace UI {
namespace {
// Collects hit graphics of one canvas in draw order (later = in front).
void Collect(GameObject* go, Vector2 p, bool root, std::vector<Graphic*>& out) {
    if (!go->activeInHierarchy()) return;
    if (!root && go->GetComponent<Canvas>()) return;  // a nested canvas is tested on its own
    // Cuts off the whole subtree: a nested group with the switch on cannot bring its widgets back.
    if (auto* g = go->GetComponent<CanvasGroup>(); g && !g->blocksRaycasts) return;
    for (Graphic* graphic : go->GetComponents<Graphic>()) {
        if (graphic->isActiveAndEnabled() && graphic->raycastTarget && graphic->Contains(p)) out.push_back(graphic);
    }
    Transform* t = go->transform();
    for (int i = 0; i < t->childCount(); ++i) Collect(t->GetChild(i)->gameObject(), p, false, out);
}

// Casts across from the handler interface to the Object base of the same component; the result is
// null if it has none.
Object* OwnerOf(PointerHandler* h) { return dynamic_cast<Object*>(h); }
}  // namespace

EventSystem* EventSystem::Current() { return Engine::GetSystem<EventSystem>(); }

EventSystem* EventSystem::Ensure() {
    if (EventSystem* s = Current()) return s;
    return Engine::AddSystem(std::make_unique<EventSystem>(), kOrder);
}

std::vector<Graphic*> EventSystem::RaycastAll(Vector2 point) {
    std::vector<Graphic*> out;
    std::vector<Canvas*> canvases = Canvas::ActiveCanvases();
    // Canvases come lowest first and hits in draw order, so both are walked backwards. With a1, a2
    // hit on a canvas of order 0 and b1 on one of order 10, the result is b1, a2, a1.
    for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
        std::vector<Graphic*> hits;
        Collect((*it)->gameObject(), point, true, hits);
        out.insert(out.end(), hits.rbegin(), hits.rend());
    }
    return out;
}

PointerHandler* EventSystem::HandlerAt(Vector2 point) {
    std::vector<Graphic*> hits = RaycastAll(point);
    if (hits.empty()) return nullptr;
    // The front-most graphic takes the press; it goes to the nearest accepting handler upwards.
    for (GameObject* go = hits.front()->gameObject(); go;) {
        for (const auto& c : go->components()) {
            auto* h = dynamic_cast<PointerHandler*>(c.get());
            auto* b = dynamic_cast<Behaviour*>(c.get());
            // A disabled handler is passed over and the search goes on upwards.
            if (h && (!b || b->isActiveAndEnabled()) && h->AcceptsPointer()) return h;
        }
        Transform* parent = go->transform()->parent();
        go = parent ? parent->gameObject() : nullptr;
    }
    return nullptr;
}

void EventSystem::SyncOverlay() {
    RenderSystem* rs = RenderSystem::Current();
    // The token lives in the overlay's function: when the render system that held it is gone,
    // the weak pointer expires and the overlay is registered with the new one.
    if (!overlayToken_.expired() && overlayOwner_ == rs) return;
    if (!overlayToken_.expired() && overlayOwner_) static_cast<RenderSystem*>(overlayOwner_)->RemoveOverlay(overlayId_);
    overlayToken_.reset();
    overlayOwner_ = nullptr;
    if (!rs) return;
    auto token = std::make_shared<int>(0);
    overlayToken_ = token;
    overlayOwner_ = rs;
    overlayId_ = rs->AddOverlay([token](Renderer& r) { Canvas::DrawAll(r); }, 0);
}

void EventSystem::BeginFrame() { SyncOverlay(); }

void EventSystem::BeforeUpdate() {
    Vector3 mp = Input::mousePosition();
    Vector2 p{mp.x, mp.y};
    if (pressed_ && !pressedOwner_) pressed_ = nullptr;  // its widget was destroyed
    if (Input::GetMouseButtonDown(0)) {
        PointerHandler* h = HandlerAt(p);
        // True for a graphic without a handler too, and kept until the release.
        pointerOverUI_ = !RaycastAll(p).empty();
        pressed_ = h;
        pressedOwner_ = h ? OwnerOf(h) : nullptr;
        if (h) {
            // Set before the callback, so code run by it already sees the press as taken.
            pressFrame_ = Time::frameCount();
            h->OnPointerDown();
        }
    }
    if (Input::GetMouseButtonUp(0)) {
        PointerHandler* h = pressed_ && pressedOwner_ ? pressed_ : nullptr;
        pressed_ = nullptr;
        pressedOwner_ = nullptr;
        if (h) {
            h->OnPointerUp();
            // Hit-tested again after the up call, so a release off the widget, or one whose up
            // handler put something in front of it, gives no click.
            if (HandlerAt(p) == h) h->OnPointerClick();
        }
        pointerOverUI_ = false;
    }
}

bool EventSystem::PressTakenThisFrame() {
    EventSystem* s = Current();
    return s && s->pressFrame_ == Time::frameCount();
}

void EventSystem::Shutdown() {
    if (!overlayToken_.expired() && overlayOwner_) static_cast<RenderSystem*>(overlayOwner_)->RemoveOverlay(overlayId_);
    overlayToken_.reset();
    overlayOwner_ = nullptr;
}

}  // namespace UI
