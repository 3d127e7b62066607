#pragma once

#include <memory>

#include "engine/core/Behaviour.h"
#include "engine/core/Registry.h"
#include "game/levels/ItemType.h"
#include "game/levels/Level.h"

class Material;
class MeshRenderer;
class Rigidbody;
class Transform;

// One level item: normal or obstacle, shows the matching shared material, switches between the
// absorbable ("Absorbing") and non-absorbable ("Default") layer, and once it has fallen below
// y = -1 reports to GameController and switches its object off (back into its pool). Every item
// is in the typed registry, so per-frame code reaches the active ones without a scene search.
class LevelItemBehaviour final : public Behaviour, public Registry<LevelItemBehaviour> {
public:
    using ItemType = ::ItemType;
    static constexpr float kFallenY = -1.0f;

    Level::Item item = Level::Item::Cube;  // set on the template
    ItemType type = ItemType::Normal;
    // The item's own components (set on the template), destroyed with it.
    MeshRenderer* meshRenderer = nullptr;        // set on the template
    Rigidbody* rigidbodyRef = nullptr;           // set on the template
    std::shared_ptr<Material> itemMaterial;      // shared by every normal item
    std::shared_ptr<Material> obstacleMaterial;  // shared by every obstacle
    ::Transform* transformRef = nullptr;
    int defaultLayer = 0;
    int absorbingLayer = 8;

    void Awake() override;
    void Update() override;

    Level::Item Item() const { return item; }
    ItemType Type() const { return type; }
    void SetType(ItemType value);
    ::Transform* Transform() const { return transformRef; }

    void Init(ItemType value);
    void Activate();
    void Deactivate();
    void UpdateMaterial();
};
