/*
 * Keeps two parallel lists, the material slots and a flag per slot saying whether material() has
 * put a private copy there. The setters store shared materials and clear the flags, so the next
 * material() call clones again.
 */
#include "engine/render/MeshRenderer.h"

namespace {
// sharedMaterial() returns a reference, so the no-material case needs an object that outlives the
// call.
const std::shared_ptr<Material> kNoMaterial;
}  // namespace

MeshRenderer::MeshRenderer() = default;

MeshRenderer::MeshRenderer(std::shared_ptr<Material> sharedMaterial) : MeshRenderer() {
    SetSharedMaterial(std::move(sharedMaterial));
}

const std::vector<MeshRenderer*>& MeshRenderer::all() { return registered(); }

const std::shared_ptr<Material>& MeshRenderer::sharedMaterial() const {
    return materials_.empty() ? kNoMaterial : materials_.front();
}

void MeshRenderer::SetSharedMaterial(std::shared_ptr<Material> material) {
    if (materials_.empty()) {
        materials_.push_back(std::move(material));
        instanced_.push_back(false);
    } else {
        materials_.front() = std::move(material);
        instanced_.front() = false;
    }
}

void MeshRenderer::SetSharedMaterials(std::vector<std::shared_ptr<Material>> materials) {
    materials_ = std::move(materials);
    instanced_.assign(materials_.size(), false);
}

Material* MeshRenderer::material() {
    if (materials_.empty() || !materials_.front()) return nullptr;
    // Cloning once keeps earlier edits to the copy.
    if (!instanced_.front()) {
        materials_.front() = Material::Clone(*materials_.front());
        instanced_.front() = true;
    }
    return materials_.front().get();
}
