/*
 * Gives an item its material and collision layer, then watches its height each frame. Init sets
 * the type, holds the body kinematic and puts it on the absorbing layer; the hole later frees it
 * to fall. Update reports the fall to GameFlow, resets the body and switches the object off.
 */
#include "game/hole/LevelItemBehaviour.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/LayerMask.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshRenderer.h"
#include "game/hole/SwallowFeedback.h"
#include "game/state/GameFlow.h"

void LevelItemBehaviour::Awake() {
    transformRef = transform();
    defaultLayer = LayerMask::NameToLayer("Default");
    absorbingLayer = LayerMask::NameToLayer("Absorbing");
    if (!rigidbodyRef) rigidbodyRef = GetComponent<Rigidbody>();
    if (!meshRenderer) meshRenderer = GetComponent<MeshRenderer>();
}

void LevelItemBehaviour::SetType(ItemType value) {
    type = value;
    UpdateMaterial();
}

void LevelItemBehaviour::Init(ItemType value) {
    SetType(value);
    if (rigidbodyRef) rigidbodyRef->SetIsKinematic(true);
    Activate();
}

void LevelItemBehaviour::Activate() { gameObject()->SetLayer(absorbingLayer); }

void LevelItemBehaviour::Deactivate() { gameObject()->SetLayer(defaultLayer); }

void LevelItemBehaviour::UpdateMaterial() {
    if (!meshRenderer) return;
    meshRenderer->SetSharedMaterial(type == ItemType::Obstacle ? obstacleMaterial : itemMaterial);
}

void LevelItemBehaviour::Update() {
    if (transformRef->position().y >= kFallenY) return;
    if (type == ItemType::Obstacle) {
        GameFlow::OnObstacleAbsorbed();
    } else {
        // The colour is read from the shared material, with white standing in when the renderer or
        // material is missing.
        const auto& material = meshRenderer ? meshRenderer->sharedMaterial() : nullptr;
        SwallowFeedback::OnItemSwallowed(material ? material->color() : Color::white());
        GameFlow::OnItemAbsorbed();
    }
    if (rigidbodyRef) {
        // The speed of the fall is cleared so that a reused item starts at rest.
        rigidbodyRef->SetVelocity({});
        rigidbodyRef->SetAngularVelocity({});
        rigidbodyRef->SetIsKinematic(true);
    }
    gameObject()->SetActive(false);
}
