/*
 * Keeps one process-wide table of layer names, created on first use, and translates between names,
 * indices and bit masks. Lookups, renames and the reset all go through Layers(), so a rename
 * affects later lookups but not masks already computed.
 */
#include "engine/physics/LayerMask.h"

#include <array>

namespace {

constexpr int kFirstUserLayer = 8;

std::array<std::string, LayerMask::kLayerCount> ProjectLayers() {
    std::array<std::string, LayerMask::kLayerCount> names;
    names[0] = "Default";
    names[1] = "TransparentFX";
    names[2] = "Ignore Raycast";
    names[4] = "Water";
    names[5] = "UI";
    names[8] = "Absorbing";
    return names;
}

std::array<std::string, LayerMask::kLayerCount>& Layers() {
    static std::array<std::string, LayerMask::kLayerCount> names = ProjectLayers();
    return names;
}

}  // namespace

int LayerMask::NameToLayer(std::string_view name) {
    // Unnamed slots hold empty strings, so without this check an empty name would match layer 3.
    if (name.empty()) return -1;
    const auto& names = Layers();
    for (int i = 0; i < kLayerCount; ++i)
        if (names[static_cast<size_t>(i)] == name) return i;
    return -1;
}

std::string LayerMask::LayerToName(int layer) {
    if (layer < 0 || layer >= kLayerCount) return {};
    return Layers()[static_cast<size_t>(layer)];
}

int LayerMask::GetMask(std::initializer_list<std::string_view> names) {
    int mask = 0;
    for (std::string_view name : names) {
        int layer = NameToLayer(name);
        // "Water" and "Absorbing" give 16 | 256 = 272.
        if (layer >= 0) mask |= 1 << layer;
    }
    return mask;
}

bool LayerMask::SetLayerName(int layer, std::string_view name) {
    if (layer < kFirstUserLayer || layer >= kLayerCount) return false;
    // Duplicates are accepted, and NameToLayer then finds the lowest index; an empty name makes
    // the layer unnamed again.
    Layers()[static_cast<size_t>(layer)] = std::string(name);
    return true;
}

void LayerMask::ResetForTests() { Layers() = ProjectLayers(); }
