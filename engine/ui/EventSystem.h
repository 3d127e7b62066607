#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/EngineSystem.h"
#include "engine/core/Ref.h"
#include "engine/math/Vector2.h"

class Renderer;
class Object;

namespace UI {

class Graphic;
class PointerHandler;

// Pointer input for the widgets and the UI's place in the render pass. Before Update each frame
// it hit-tests the primary pointer's press and release (mouse button 0, which finger 0 drives as
// well) and sends down / up / click to the pointer handlers; at render time it draws every canvas
// as one overlay of the RenderSystem (re-registered by itself when the render system changes).
// Created by the first Canvas (Ensure). Main thread only.
class EventSystem final : public EngineSystem {
public:
    static constexpr int kOrder = -90;  // after InputSystem's BeginFrame

    static EventSystem* Ensure();
    static EventSystem* Current();

    // Raycast-target graphics under `point` (pixels), front-most first: higher canvases first,
    // later siblings over earlier ones. Only enabled graphics on active objects, and none below a
    // CanvasGroup that blocks no raycasts.
    static std::vector<Graphic*> RaycastAll(Vector2 point);
    // The handler that a press at `point` goes to, or null.
    static PointerHandler* HandlerAt(Vector2 point);

    void BeginFrame() override;
    void BeforeUpdate() override;
    void Shutdown() override;

    bool pointerOverUI() const { return pointerOverUI_; }
    // True when this frame's primary-pointer press went to a widget's handler (code that reads
    // raw presses, like a full-screen press area, leaves those to the UI).
    static bool PressTakenThisFrame();

private:
    void SyncOverlay();
    Ref<Object> pressedOwner_;
    PointerHandler* pressed_ = nullptr;
    bool pointerOverUI_ = false;
    std::int64_t pressFrame_ = -1;
    std::weak_ptr<int> overlayToken_;
    int overlayId_ = 0;
    void* overlayOwner_ = nullptr;
};

}  // namespace UI
