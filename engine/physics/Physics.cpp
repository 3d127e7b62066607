/*
 * Keeps the process-wide gravity and layer matrix in one function-local static and passes ray
 * casts on to the current world. The setters only store values: PhysicsWorld compares gravity and
 * the matrix version with its own copies when it syncs, and acts on a difference there.
 */
#include "engine/physics/Physics.h"

#include <array>
#include <cmath>

#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace {

struct Settings {
    Vector3 gravity{0.0f, -9.81f, 0.0f};
    std::array<std::uint32_t, LayerMask::kLayerCount> ignore{};  // bit b of row a: a ignores b
    std::uint64_t matrixVersion = 0;
};

Settings& S() {
    static Settings settings;
    return settings;
}

bool ValidLayer(int layer) { return layer >= 0 && layer < LayerMask::kLayerCount; }

}  // namespace

Rigidbody* RaycastHit::rigidbody() const { return collider ? collider->attachedRigidbody() : nullptr; }

Vector3 Physics::gravity() { return S().gravity; }

void Physics::SetGravity(Vector3 g) {
    // A vector with one NaN or infinite component is dropped whole, so the previous gravity stays
    // in force.
    if (std::isfinite(g.x) && std::isfinite(g.y) && std::isfinite(g.z)) S().gravity = g;
}

void Physics::IgnoreLayerCollision(int layer1, int layer2, bool ignore) {
    if (!ValidLayer(layer1) || !ValidLayer(layer2)) return;
    Settings& s = S();
    // Layers 3 and 5 set bit 5 (value 32) in row 3 and bit 3 (value 8) in row 5, so either
    // argument order reads back the same.
    const std::uint32_t bit1 = 1u << layer1, bit2 = 1u << layer2;
    auto& row1 = s.ignore[static_cast<size_t>(layer1)];
    auto& row2 = s.ignore[static_cast<size_t>(layer2)];
    const std::uint32_t before1 = row1, before2 = row2;
    row1 = ignore ? (row1 | bit2) : (row1 & ~bit2);
    row2 = ignore ? (row2 | bit1) : (row2 & ~bit1);
    if (row1 != before1 || row2 != before2) ++s.matrixVersion;
}

bool Physics::GetIgnoreLayerCollision(int layer1, int layer2) {
    if (!ValidLayer(layer1) || !ValidLayer(layer2)) return false;
    return (S().ignore[static_cast<size_t>(layer1)] & (1u << layer2)) != 0;
}

std::uint64_t Physics::layerMatrixVersion() { return S().matrixVersion; }

bool Physics::Raycast(Vector3 origin, Vector3 direction, RaycastHit* hit, float maxDistance, int layerMask,
                      bool hitTriggers) {
    PhysicsWorld* world = PhysicsWorld::Current();
    if (!world) return false;
    return world->Raycast(origin, direction, maxDistance, layerMask, hitTriggers, hit);
}

void Physics::ResetForTests() {
    // Settings{} would restart the count at 0, a number a world may already have stored.
    const std::uint64_t version = S().matrixVersion;
    S() = Settings{};
    S().matrixVersion = version + 1;  // a live world re-filters
}
