/*
 * Maps mesh and collider shapes to the lower-case names of the item file; the results are string
 * literals, so callers never free them.
 */
#include "game/levels/ItemTemplate.h"

const char* MeshShapeName(ItemTemplate::MeshShape shape) {
    switch (shape) {
        case ItemTemplate::MeshShape::Cube: return "cube";
        case ItemTemplate::MeshShape::Sphere: return "sphere";
        case ItemTemplate::MeshShape::Cylinder: return "cylinder";
        case ItemTemplate::MeshShape::Pyramid: return "pyramid";
    }
    // Reached only when the value matches no enumerator, for example after casting an out-of-range
    // integer.
    return "?";
}

const char* ColliderShapeName(ItemTemplate::ColliderShape shape) {
    switch (shape) {
        case ItemTemplate::ColliderShape::Box: return "box";
        case ItemTemplate::ColliderShape::Sphere: return "sphere";
        case ItemTemplate::ColliderShape::Cylinder: return "cylinder";
        case ItemTemplate::ColliderShape::Convex: return "convex";
    }
    return "?";
}
