#pragma once

#include "engine/math/Vector3.h"
#include "engine/mesh/Mesh.h"

// Flat-shaded meshes of the item shapes and scene boxes, centred on the origin and fitting the
// box `size` (world units at scale 1). Faces are clockwise seen from outside (front faces).
namespace ItemMeshes {
Mesh Box(Vector3 size);
Mesh Sphere(Vector3 size, int segments);
Mesh Cylinder(Vector3 size, int segments);
Mesh Pyramid(Vector3 size);
}  // namespace ItemMeshes
