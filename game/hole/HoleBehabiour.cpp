/*
 * Keeps a list of the bodies inside the hole's trigger and pulls on them each physics step.
 * OnTriggerEnter frees a body and lists it, OnTriggerExit takes an entry out, and FixedUpdate
 * applies PullForce to the rest. The static helpers for the transform and the mesh around the hole
 * go through instance and do nothing, or return null, while there is no hole.
 */
#include "game/hole/HoleBehabiour.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/LayerMask.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"

HoleBehabiour* HoleBehabiour::instance = nullptr;

HoleBehabiour::HoleBehabiour() { instance = this; }

HoleBehabiour::~HoleBehabiour() {
    if (instance == this) instance = nullptr;
}

void HoleBehabiour::Awake() { instance = this; }

void HoleBehabiour::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void HoleBehabiour::SetupLayers() {
    LayerMask::SetLayerName(kHoleLayer, kHoleLayerName);
    int defaultLayer = LayerMask::NameToLayer("Default");
    if (defaultLayer >= 0) Physics::IgnoreLayerCollision(kHoleLayer, defaultLayer, true);
}

::Transform* HoleBehabiour::Transform() { return instance ? instance->transform() : nullptr; }

void HoleBehabiour::EnableAroundHoleMesh() {
    if (instance && instance->aroundHoleMeshObject) instance->aroundHoleMeshObject->SetActive(true);
}

void HoleBehabiour::DisableAroundHoleMesh() {
    if (instance && instance->aroundHoleMeshObject) instance->aroundHoleMeshObject->SetActive(false);
}

void HoleBehabiour::OnTriggerEnter(Collider* other) {
    Rigidbody* body = other ? other->attachedRigidbody() : nullptr;
    if (!body) return;
    // A kinematic body ignores forces, so it has to be dynamic before FixedUpdate can pull it.
    body->SetIsKinematic(false);
    activeCollisions.push_back(body);
}

void HoleBehabiour::OnTriggerExit(Collider* other) {
    Rigidbody* body = other ? other->attachedRigidbody() : nullptr;
    if (!body) return;
    auto it = std::find(activeCollisions.begin(), activeCollisions.end(), body);
    if (it != activeCollisions.end()) activeCollisions.erase(it);
}

Vector3 HoleBehabiour::PullForce(Vector3 holePosition, Vector3 bodyPosition) const {
    Vector3 d = holePosition - bodyPosition;
    // The distance includes height. With the defaults, a body 0.4 away (0.16 < 0.25) gets 50
    // straight down, while one exactly 0.5 away gets 5 toward the hole.
    if (d.sqrMagnitude() < sqrHoleRadius) return Vector3::down() * (absorbForce * 5.0f);
    return d.normalized() * (absorbForce * 0.5f);
}

void HoleBehabiour::FixedUpdate() {
    Vector3 holePosition = transform()->position();
    float dt = Time::fixedDeltaTime();
    for (std::size_t i = 0; i < activeCollisions.size();) {
        Rigidbody* body = activeCollisions[i];
        if (!body->gameObject()->activeInHierarchy()) {
            // Absorbed and switched off: drop it lazily here.
            activeCollisions.erase(activeCollisions.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        body->AddForce(PullForce(holePosition, body->transform()->position()) * dt, ForceMode::Force);
        ++i;
    }
}
