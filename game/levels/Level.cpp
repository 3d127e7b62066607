/*
 * Converts item shapes and types to and from their level-file names, using each enum value as the
 * index into a name table.
 */
#include "game/levels/Level.h"

#include <array>

namespace {
// Order must match Level::Item: "Cylinder" at index 2 parses to value 2.
constexpr std::array<std::string_view, Level::ItemShapeCount> ItemNames{"Cube", "Sphere", "Cylinder", "Piramide"};
constexpr std::array<std::string_view, 2> TypeNames{"Normal", "Obstacle"};
}  // namespace

std::string_view ItemName(Level::Item item) {
    auto i = static_cast<std::size_t>(item);
    // A negative value becomes a huge unsigned index, so this one comparison rejects both ends.
    return i < ItemNames.size() ? ItemNames[i] : std::string_view{"?"};
}

std::optional<Level::Item> ParseItemName(std::string_view name) {
    for (std::size_t i = 0; i < ItemNames.size(); ++i)
        if (ItemNames[i] == name) return static_cast<Level::Item>(i);
    // Matching is exact, so "cube" yields nullopt.
    return std::nullopt;
}

std::string_view ItemTypeName(ItemType type) {
    auto i = static_cast<std::size_t>(type);
    return i < TypeNames.size() ? TypeNames[i] : std::string_view{"?"};
}

std::optional<ItemType> ParseItemTypeName(std::string_view name) {
    for (std::size_t i = 0; i < TypeNames.size(); ++i)
        if (TypeNames[i] == name) return static_cast<ItemType>(i);
    return std::nullopt;
}
