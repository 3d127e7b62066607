#pragma once

#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/math/Vector2.h"

class Camera;
class Renderer;
struct Rect2D;

namespace UI {

// The root of a widget tree: everything below it with a RectTransform is laid out in reference
// units and drawn in the renderer's 2D pass, canvases in ascending sortingOrder. Screen-space
// canvases (overlay or camera) always draw over the 3D scene; the camera and plane distance are
// kept for code that reads them. Adding a canvas makes sure the UI event system runs.
class Canvas final : public Behaviour {
public:
    enum class RenderMode { ScreenSpaceOverlay, ScreenSpaceCamera, WorldSpace };
    enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };

    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    Camera* worldCamera = nullptr;
    float planeDistance = 100.0f;
    std::string sortingLayerName = "Default";
    int sortingOrder = 0;

    // Scaler: with ScaleWithScreenSize a reference unit is scaled so that the reference
    // resolution fits the screen, blending width and height logarithmically by matchWidthOrHeight
    // (0 = match width, 1 = match height). ConstantPixelSize uses scaleFactor.
    ScaleMode scaleMode = ScaleMode::ScaleWithScreenSize;
    Vector2 referenceResolution{1080, 1920};
    float matchWidthOrHeight = 0.5f;
    float scaleFactor = 1.0f;

    // Screen pixels per reference unit for the current Screen size.
    float ScaleFactor() const;
    // The whole screen, pixels, bottom-left origin.
    static Rect2D ScreenRect();

    ~Canvas() override;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    // Enabled canvases on active objects, ascending sortingOrder (stable: then in enable order).
    static std::vector<Canvas*> ActiveCanvases();
    // Draws every active canvas (what the UI overlay does each frame).
    static void DrawAll(Renderer& renderer);
    // Draws this canvas's tree.
    void Draw(Renderer& renderer);
};

}  // namespace UI
