#pragma once

#include <memory>
#include <vector>

#include "engine/core/Behaviour.h"
#include "game/levels/ColorsPreset.h"
#include "game/levels/ItemType.h"

class Material;

// Steps through the shuffled colour presets: every start or retry of a level and every press of
// the change-colour button applies the next one to the five shared materials (wrapping).
class ColorsController final : public Behaviour {
public:
    // A raw pointer is safe: set by the constructor, cleared by the destructor (never dangles).
    static ColorsController* instance;

    std::vector<ColorsPreset> presetsList;  // set by the scene, shuffled in Awake
    std::shared_ptr<Material> itemMaterial;
    std::shared_ptr<Material> obstacleMaterial;
    std::shared_ptr<Material> groundMaterial;
    std::shared_ptr<Material> bordersMaterial;
    std::shared_ptr<Material> backSeaMaterial;
    int currentPresetIndex = -1;
    int emissionColorID = 0;

    ColorsController();
    ~ColorsController() override;

    void Awake() override;

    static void SetRandomPreset();
    void SetPreset(const ColorsPreset& colorsPreset);
    void InitMaterial(Material* material, const ColorsPreset::MaterialSave& save) const;
    static std::shared_ptr<Material> GetItemMaterial(ItemType type);
};
