#pragma once

#include <string>

#include "engine/math/Vector3.h"

// The object template of one item shape, as the item database describes it: what the hole/item
// code builds (mesh, collider, body) before the level scales it. The unscaled mesh fits the box
// `size` centred on the object's origin, so an item resting on the ground has
// position.y = size.y * scale.y / 2.
struct ItemTemplate {
    enum class MeshShape { Cube, Sphere, Cylinder, Pyramid };
    enum class ColliderShape { Box, Sphere, Cylinder, Convex };

    std::string name;  // object and pool name, e.g. "CubeItem"
    MeshShape mesh = MeshShape::Cube;
    Vector3 size{1, 1, 1};  // extent of the unscaled mesh, world units
    int segments = 0;       // around the axis for spheres and cylinders (0 for the others)
    ColliderShape collider = ColliderShape::Box;
    // Box: full extents; Sphere: x = diameter; Cylinder: x = diameter, y = height;
    // Convex: hull of the mesh, size ignored. World units before scaling.
    Vector3 colliderSize{1, 1, 1};
    float mass = 1.0f;  // kilograms at scale 1; the body scales it by the volume factor
};

// The names used in the item file: "cube", "sphere", "cylinder", "pyramid" and
// "box", "sphere", "cylinder", "convex".
const char* MeshShapeName(ItemTemplate::MeshShape shape);
const char* ColliderShapeName(ItemTemplate::ColliderShape shape);
