#pragma once

#include "engine/core/Behaviour.h"
#include "engine/math/Vector3.h"

class Transform;

// Turns a finger dragged anywhere on the screen into hole movement on the current playground,
// relative to the drag (the hole never jumps to the finger): a drag across the full screen
// width moves the target across the full playground width (times touchSens), the target stays
// inside the stage bounds, and the hole eases 30 % of the way toward it each frame. Every
// steering frame ends with a ground rebuild. One per scene, reached through `instance`.
class TouchController final : public Behaviour {
public:
    // A raw pointer is safe: set by the constructor, cleared by the destructor (never dangles).
    static TouchController* instance;
    static constexpr float kEase = 0.3f;  // fraction of the remaining distance per frame

    float touchSens = 1.0f;
    bool isTouchActive = false;
    float pixelToPlayground = 0.0f;  // world units per screen pixel: 5.5 / screen width
    float heightToWidthCoef = 0.0f;  // screen height / width
    float leftBound = 0.5f;
    float rightBound = 5.0f;
    float topBound = 9.0f;
    float bottomBound = 0.5f;
    Vector3 prevPosition;                // pointer pixels at the previous steering frame
    Vector3 targetPosition;              // world units
    Transform* holeTransform = nullptr;  // the hole, an object of this scene (set by the scene builder)
    float stageOffsetZ = 0.0f;           // 0 on the first playground, 15.5 on the second
    // Set by Activate: the next steering frame anchors the drag at the pointer and the hole, as a
    // press does, so a finger held through the stage transfer or a revive steers from there.
    bool anchorPending = false;

    TouchController();
    ~TouchController() override;

    void Awake() override;
    void Start() override;
    void Update() override;

    static void Activate();
    static void Deactivate();

    // One steering frame from the pointer state (Update feeds it from Input; tests call it).
    void Steer(Vector3 pointer, bool wentDown, bool held);
    // Re-reads the screen size into pixelToPlayground and heightToWidthCoef.
    void MeasureScreen();
    // The target after a drag of `pixels` from `target` (bounds applied).
    Vector3 DragTarget(Vector3 target, Vector3 pixels) const;
};
