#pragma once

#include <string>

#include "engine/math/Color.h"

// One colour scheme for the five shared materials of the scene. Presets are data assets
// (assets/colors/presets.json, loaded by LoadColorsPresets in ContentLoader.h).
class ColorsPreset {
public:
    // How one material looks: main colour, emission colour and whether emission is on.
    struct MaterialSave {
        Color albedo = Color::white();
        Color emission = Color::white();
        bool emissionEnabled = false;

        MaterialSave() = default;
        MaterialSave(Color albedo, Color emission, bool emissionEnabled)
            : albedo(albedo), emission(emission), emissionEnabled(emissionEnabled) {}
        bool operator==(const MaterialSave&) const = default;
    };

    std::string name;  // label for tools and logs; not read by the game
    MaterialSave item;
    MaterialSave obstacle;
    MaterialSave ground;
    MaterialSave borders;
    MaterialSave backSea;
};
