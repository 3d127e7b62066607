#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

// The 32 named physics layers of the project and a bit mask over them (the common engine's
// LayerMask). Layer i is bit (1 << i). The table starts with the engine's built-in layers
// (0 "Default", 1 "TransparentFX", 2 "Ignore Raycast", 4 "Water", 5 "UI") and the game's own
// (8 "Absorbing": level items the hole can swallow). Main thread only.
struct LayerMask {
    int value = 0;

    static constexpr int kLayerCount = 32;

    // Index of the layer with this name, or -1 when no layer has it.
    static int NameToLayer(std::string_view name);
    // Name of layer `layer`, or "" when it is unnamed or out of range.
    static std::string LayerToName(int layer);
    // Mask with the bits of the named layers (unknown names add nothing).
    static int GetMask(std::initializer_list<std::string_view> names);
    // Names a user layer (8 .. 31; built-in layers keep their names). Returns false when refused.
    static bool SetLayerName(int layer, std::string_view name);
    // Back to the project's table.
    static void ResetForTests();

    static constexpr int AllLayers() { return ~0; }
    constexpr bool Contains(int layer) const {
        return layer >= 0 && layer < kLayerCount && (value & (1 << layer)) != 0;
    }
};
