/*
 * Copies its settings once onto the Canvas beside it, which keeps them after this component is
 * gone.
 */
#include "engine/ui/CanvasControl.h"

#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "engine/ui/Canvas.h"

namespace UI {

void CanvasControl::Awake() {
    mCanvas = GetComponent<Canvas>();
    if (mCanvas) {
        mCanvas->renderMode = Canvas::RenderMode::ScreenSpaceCamera;
        mCanvas->worldCamera = Camera::main();
        mCanvas->planeDistance = planeDistance;
        mCanvas->sortingOrder = sortingOrder;
        mCanvas->scaleMode = Canvas::ScaleMode::ScaleWithScreenSize;
        // A square screen counts as portrait.
        bool landscape = Screen::width() > Screen::height();
        mCanvas->referenceResolution = landscape && convertResolution ? Vector2{1920, 1080} : Vector2{1080, 1920};
    }
    // Outside the check, so the component goes even when its object has no Canvas.
    Object::Destroy(this);
}

}  // namespace UI
