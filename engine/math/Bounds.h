/*
 * Stores a box as centre and half size, and derives its corners on demand for growing and point
 * tests.
 */
#pragma once

#include <algorithm>

#include "engine/math/Vector3.h"

// Axis-aligned box given by centre and half size (extents).
struct Bounds {
    Vector3 center;
    Vector3 extents;

    constexpr Bounds() = default;
    // Takes the full size, not the extents: a size of 2 is stored as extents of 1.
    constexpr Bounds(Vector3 c, Vector3 size) : center(c), extents(size * 0.5f) {}

    constexpr Vector3 size() const { return extents * 2.0f; }
    constexpr Vector3 min() const { return center - extents; }
    constexpr Vector3 max() const { return center + extents; }

    // Grows the corners and converts back. On one axis, a box from -1 to 1 that takes in 3 becomes
    // -1 to 3, so centre 1 and extent 2.
    void Encapsulate(Vector3 p) {
        Vector3 lo = min(), hi = max();
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
        center = (lo + hi) * 0.5f;
        extents = (hi - lo) * 0.5f;
    }
    constexpr bool Contains(Vector3 p) const {
        Vector3 lo = min(), hi = max();
        // Points exactly on a face count as inside.
        return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
    }
};
