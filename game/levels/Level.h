#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/Vector3.h"
#include "game/levels/ItemType.h"

// One authored level: the items of both stages in authoring order (items are placed in this
// order). A level has no stage field; an item belongs to stage 1 when z < 9.5 and to stage 2 when
// z > 15.5 (world units, see LevelLayout.h). Level objects live in the LevelsDatabase and are
// shared by reference, never copied by the game, so a retry replays the very same object.
class Level {
public:
    // Shape of an item; the value is also the index of the object pool serving that shape.
    enum class Item : std::int32_t {
        Cube = 0,
        Sphere = 1,
        Cylinder = 2,
        Piramide = 3,
    };
    static constexpr int ItemShapeCount = 4;

    // One placed item. Immutable once made.
    class ItemSave {
    public:
        ItemSave() = default;
        ItemSave(Level::Item item, ::ItemType type, Vector3 position, Vector3 rotation, Vector3 scale, bool isStatic)
            : item(item), type(type), position(position), rotation(rotation), scale(scale), isStatic(isStatic) {}

        Level::Item Item() const { return item; }
        ::ItemType Type() const { return type; }
        // World position, world units.
        Vector3 Position() const { return position; }
        // World Euler angles, degrees.
        Vector3 Rotation() const { return rotation; }
        // Local scale.
        Vector3 Scale() const { return scale; }
        // Stored with the level; not read at run time.
        bool IsStatic() const { return isStatic; }

        bool operator==(const ItemSave&) const = default;

    private:
        Level::Item item = Level::Item::Cube;
        ::ItemType type = ::ItemType::Normal;
        Vector3 position;
        Vector3 rotation;
        Vector3 scale = Vector3::one();
        bool isStatic = false;
    };

    Level() = default;
    Level(std::string editorName, std::vector<ItemSave> items)
        : editorName(std::move(editorName)), items(std::move(items)) {}

    // Label for the level editor and tools; not read at run time.
    const std::string& EditorName() const { return editorName; }
    std::string& EditorName() { return editorName; }
    const std::vector<ItemSave>& Items() const { return items; }
    std::vector<ItemSave>& Items() { return items; }

private:
    std::string editorName;
    std::vector<ItemSave> items;
};

// "Cube", "Sphere", "Cylinder", "Piramide" (the names level files use).
std::string_view ItemName(Level::Item item);
std::optional<Level::Item> ParseItemName(std::string_view name);
// "Normal", "Obstacle".
std::string_view ItemTypeName(ItemType type);
std::optional<ItemType> ParseItemTypeName(std::string_view name);
