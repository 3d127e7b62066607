#pragma once

#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/math/Color.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Ray.h"
#include "engine/math/Vector3.h"
#include "engine/render/Registered.h"

// A perspective camera looking along its transform's forward (+z) axis. Screen points are
// pixels with the origin at the bottom left (x, y) and z = world units in front of the camera,
// as in the common engine. The aspect follows Screen unless set. Main thread only.
class Camera final : public Behaviour, public Registered<Camera> {
public:
    // The first enabled camera on an active object tagged "MainCamera", else the first enabled
    // camera on an active object; null when there is none.
    static Camera* main();
    static const std::vector<Camera*>& allCameras();

    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    Color backgroundColor{0.56f, 0.80f, 0.96f, 1.0f};

    // Width / height: Screen's unless SetAspect was called.
    float aspect() const;
    void SetAspect(float aspect) { aspect_ = aspect; }
    void ResetAspect() { aspect_ = 0.0f; }
    int pixelWidth() const;
    int pixelHeight() const;

    Matrix4x4 projectionMatrix() const;
    Matrix4x4 worldToCameraMatrix() const;

    Vector3 WorldToScreenPoint(Vector3 world) const;
    Vector3 ScreenToWorldPoint(Vector3 screen) const;
    // Viewport points: (0, 0) bottom left, (1, 1) top right.
    Vector3 WorldToViewportPoint(Vector3 world) const;
    Vector3 ViewportToWorldPoint(Vector3 viewport) const;
    // From the near plane through the screen point, away from the camera.
    Ray ScreenPointToRay(Vector3 screen) const;

private:
    float aspect_ = 0.0f;  // 0: follow Screen
};
