/*
 * Turns the scene into one renderer frame. RenderNow copies the settings, main camera and main
 * light into plain view and light structs, opens the frame, submits a draw per mesh and material,
 * runs the overlays, closes the frame and then presents it. Overlays sit in a list kept sorted by
 * order, so drawing just walks it from front to back.
 */
#include "engine/render/RenderSystem.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Renderer.h"

namespace {
// Where the camera's view axis meets the ground plane y = 0; for a camera that does not look
// down, the point `reach` ahead of it on that plane.
Vector3 LookPoint(const Camera& camera, float reach) {
    const Vector3 eye = camera.transform()->position();
    const Vector3 forward = camera.transform()->forward();
    // Scales the view ray until its height reaches zero: from y = 10 with forward.y = -0.5 the
    // factor is 20, and 10 - 0.5 * 20 = 0. The -0.05 limit keeps nearly level views from putting
    // the point extremely far away.
    if (forward.y < -0.05f && eye.y > 0.0f) return eye + forward * (eye.y / -forward.y);
    Vector3 flat{forward.x, 0.0f, forward.z};
    // A vertical view has no horizontal part to normalize, so a fixed direction stands in.
    flat = flat == Vector3{} ? Vector3::forward() : flat.normalized();
    return Vector3{eye.x, 0.0f, eye.z} + flat * reach;
}
}  // namespace

RenderSystem* RenderSystem::Current() { return Engine::GetSystem<RenderSystem>(); }

int RenderSystem::AddOverlay(Overlay overlay, int order) {
    int id = nextId_++;
    Entry e{id, order, std::move(overlay)};
    // upper_bound places a new overlay after those of equal order, so ties draw in the order they
    // were added: adding order 0 to 0, 0, 5 gives index 2.
    auto at = std::upper_bound(overlays_.begin(), overlays_.end(), order,
                               [](int o, const Entry& x) { return o < x.order; });
    overlays_.insert(at, std::move(e));
    return id;
}

void RenderSystem::RemoveOverlay(int id) {
    std::erase_if(overlays_, [id](const Entry& e) { return e.id == id; });
}

void RenderSystem::RenderNow() {
    RenderView view;
    RenderLight light;
    light.ambientSky = RenderSettings::ambientSkyColor;
    light.ambientGround = RenderSettings::ambientGroundColor;
    view.skyGradient = RenderSettings::skyGradient;
    view.vignette = RenderSettings::vignette;
    Camera* camera = Camera::main();
    if (camera) {
        view.view = camera->worldToCameraMatrix();
        view.projection = camera->projectionMatrix();
        view.cameraPosition = camera->transform()->position();
        view.background = camera->backgroundColor;
        if (RenderSettings::fog) {
            view.fogStart = RenderSettings::fogStartDistance;
            view.fogEnd = RenderSettings::fogEndDistance;
        }
    }
    if (Light* l = Light::main()) {
        light.direction = l->direction();
        light.color = l->color;
        light.intensity = l->intensity;
        // Requiring a camera here also guards the dereference in LookPoint below.
        light.shadows = camera && RenderSettings::shadows && l->shadows != Light::Shadows::None;
        light.shadowStrength = l->shadowStrength;
        light.shadowRadius = RenderSettings::shadowDistance;
        if (light.shadows) light.shadowCenter = LookPoint(*camera, RenderSettings::shadowDistance);
    }
    renderer_.BeginFrame(view, light);
    if (camera) {
        for (MeshRenderer* r : MeshRenderer::all()) {
            GameObject* go = r->gameObject();
            if (!r->enabled() || !go || !go->activeInHierarchy()) continue;
            MeshFilter* filter = go->GetComponent<MeshFilter>();
            if (!filter || !filter->sharedMesh()) continue;
            const Matrix4x4& model = go->transform()->localToWorldMatrix();
            for (const auto& material : r->sharedMaterials()) {
                // An empty material slot is skipped without affecting the other slots.
                if (material)
                    renderer_.Draw({filter->sharedMesh(), material, model, r->castShadows, r->receiveShadows});
            }
        }
    }
    // Overlays may add or remove overlays while drawing; iterate over a copy.
    std::vector<Entry> overlays = overlays_;
    // Because of the copy, an overlay removed during this loop still draws this frame, and one
    // added now first draws in the next.
    for (Entry& e : overlays) e.overlay(renderer_);
    renderer_.EndFrame();
    if (present_) present_();
}
