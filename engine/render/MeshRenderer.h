#pragma once

#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/Material.h"
#include "engine/render/Registered.h"

// Draws the object's MeshFilter mesh once per material while enabled and the object is active
// in the hierarchy. Shared materials are the ones handed in (recolouring them recolours every
// renderer holding them); material() gives this renderer its own copy on first use, as the
// common engine does, and from then on this renderer draws the copy. Every live MeshRenderer
// is listed in all() for the render pass. Main thread only.
class MeshRenderer final : public Component, public Registered<MeshRenderer> {
public:
    MeshRenderer();
    explicit MeshRenderer(std::shared_ptr<Material> sharedMaterial);

    bool castShadows = true;  // into the main light's shadow map
    bool receiveShadows = true;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool enabled) { enabled_ = enabled; }

    // The first material (null when there is none).
    const std::shared_ptr<Material>& sharedMaterial() const;
    void SetSharedMaterial(std::shared_ptr<Material> material);
    const std::vector<std::shared_ptr<Material>>& sharedMaterials() const { return materials_; }
    void SetSharedMaterials(std::vector<std::shared_ptr<Material>> materials);

    // This renderer's own copy of the first material (made on first call; null with no material).
    Material* material();
    void SetMaterial(std::shared_ptr<Material> material) { SetSharedMaterial(std::move(material)); }

    static const std::vector<MeshRenderer*>& all();

private:
    std::vector<std::shared_ptr<Material>> materials_;
    std::vector<bool> instanced_;  // per slot: true once material() replaced it with a copy
    bool enabled_ = true;
};
