/*
 * Picks the active camera and converts points between world, viewport and screen space. Going to
 * the screen uses the projection and view matrices; coming back rebuilds the point from the field
 * of view and aspect, without inverting a matrix. Screen methods only scale by the pixel size and
 * leave the rest to the viewport ones.
 */
#include "engine/render/Camera.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/math/Mathf.h"
#include "engine/render/Screen.h"

const std::vector<Camera*>& Camera::allCameras() { return registered(); }

Camera* Camera::main() {
    // Lowest instance id first, so the choice does not depend on registry order after removals.
    Camera* tagged = nullptr;
    Camera* any = nullptr;
    for (Camera* c : registered()) {
        if (!c->enabled() || !c->gameObject() || !c->gameObject()->activeInHierarchy() || c->IsDestroyPending())
            continue;
        // The reference lets one comparison serve both candidates, tagged and untagged.
        Camera*& slot = c->CompareTag("MainCamera") ? tagged : any;
        if (!slot || c->GetInstanceID() < slot->GetInstanceID()) slot = c;
    }
    return tagged ? tagged : any;
}

float Camera::aspect() const {
    // Zero or a negative value means follow Screen.
    if (aspect_ > 0.0f) return aspect_;
    return static_cast<float>(Screen::width()) / static_cast<float>(Screen::height());
}

int Camera::pixelWidth() const { return Screen::width(); }
int Camera::pixelHeight() const { return Screen::height(); }

Matrix4x4 Camera::projectionMatrix() const {
    return Matrix4x4::Perspective(fieldOfView, aspect(), nearClipPlane, farClipPlane);
}

Matrix4x4 Camera::worldToCameraMatrix() const {
    return Matrix4x4::View(transform()->position(), transform()->rotation());
}

Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
    Vector4 clip = projectionMatrix() * (worldToCameraMatrix() * Vector4{world.x, world.y, world.z, 1.0f});
    // clip.w is the distance in front of the camera (view space looks down -z).
    float w = clip.w;
    // A point in the camera's own plane has no projection; inv = 0 puts it at the viewport centre
    // instead of dividing by zero. Points behind the camera yield a negative z, which callers can
    // test.
    float inv = std::fabs(w) > 1e-7f ? 1.0f / w : 0.0f;
    return {(clip.x * inv + 1.0f) * 0.5f, (clip.y * inv + 1.0f) * 0.5f, w};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
    Vector3 v = WorldToViewportPoint(world);
    return {v.x * static_cast<float>(pixelWidth()), v.y * static_cast<float>(pixelHeight()), v.z};
}

Vector3 Camera::ViewportToWorldPoint(Vector3 viewport) const {
    // Half the view's height at distance 1. With 60 degrees, aspect 2 and viewport (1, 0.5, 10),
    // halfH is 0.577 and halfW 1.155, so local is (11.55, 0, 10).
    float halfH = std::tan(fieldOfView * Mathf::Deg2Rad * 0.5f);
    float halfW = halfH * aspect();
    // In the camera's own left-handed frame: x right, y up, z forward.
    Vector3 local{(viewport.x * 2.0f - 1.0f) * halfW * viewport.z, (viewport.y * 2.0f - 1.0f) * halfH * viewport.z,
                  viewport.z};
    return transform()->position() + transform()->rotation() * local;
}

Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const {
    return ViewportToWorldPoint(
        {screen.x / static_cast<float>(pixelWidth()), screen.y / static_cast<float>(pixelHeight()), screen.z});
}

Ray Camera::ScreenPointToRay(Vector3 screen) const {
    Vector3 nearPoint = ScreenToWorldPoint({screen.x, screen.y, nearClipPlane});
    // A second point one unit deeper under the same pixel gives the direction.
    Vector3 farPoint = ScreenToWorldPoint({screen.x, screen.y, nearClipPlane + 1.0f});
    return Ray(nearPoint, farPoint - nearPoint);
}
