/*
 * Shuffles the preset list on waking, then steps through it and writes one preset at a time into
 * five shared materials. The materials are changed in place, so objects that already hold one need
 * no new material. The static entry points work through the current instance and do nothing, or
 * return null, without one.
 */
#include "game/colors/ColorsController.h"

#include <utility>

#include "engine/core/Random.h"
#include "engine/render/Material.h"
#include "engine/render/Shader.h"

ColorsController* ColorsController::instance = nullptr;

ColorsController::ColorsController() { instance = this; }

ColorsController::~ColorsController() {
    if (instance == this) instance = nullptr;
}

void ColorsController::Awake() {
    instance = this;
    emissionColorID = Shader::PropertyToID(Material::kEmissionColor);
    // Fisher-Yates with the engine's random generator.
    for (int n = static_cast<int>(presetsList.size()); n > 1;) {
        // k is drawn before n shrinks, so an element can be swapped with itself and keep its
        // place.
        int k = Random::Range(0, n);
        --n;
        std::swap(presetsList[static_cast<std::size_t>(n)], presetsList[static_cast<std::size_t>(k)]);
    }
}

void ColorsController::SetRandomPreset() {
    ColorsController* c = instance;
    if (!c) return;
    // The index starts at -1, so with three presets the calls apply 0, 1, 2, 0. An empty list
    // leaves it at 0 and touches no material.
    ++c->currentPresetIndex;
    if (c->currentPresetIndex >= static_cast<int>(c->presetsList.size())) c->currentPresetIndex = 0;
    if (!c->presetsList.empty()) c->SetPreset(c->presetsList[static_cast<std::size_t>(c->currentPresetIndex)]);
}

void ColorsController::SetPreset(const ColorsPreset& p) {
    InitMaterial(itemMaterial.get(), p.item);
    InitMaterial(obstacleMaterial.get(), p.obstacle);
    InitMaterial(groundMaterial.get(), p.ground);
    InitMaterial(bordersMaterial.get(), p.borders);
    InitMaterial(backSeaMaterial.get(), p.backSea);
}

void ColorsController::InitMaterial(Material* m, const ColorsPreset::MaterialSave& s) const {
    if (!m) return;
    m->SetColor(s.albedo);
    if (s.emissionEnabled) {
        m->EnableKeyword(Material::kEmissionKeyword);
        m->SetColor(emissionColorID, s.emission);
    } else {
        // The materials are reused from preset to preset, so without this an earlier preset's
        // emission would stay on.
        m->DisableKeyword(Material::kEmissionKeyword);
    }
}

std::shared_ptr<Material> ColorsController::GetItemMaterial(ItemType type) {
    if (!instance) return nullptr;
    return type == ItemType::Obstacle ? instance->obstacleMaterial : instance->itemMaterial;
}
