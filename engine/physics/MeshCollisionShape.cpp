#include "engine/physics/MeshCollisionShape.h"

#include <algorithm>

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include "engine/physics/PhysicsInternal.h"

static_assert(sizeof(btScalar) == sizeof(float), "Bullet must be built with float precision");
static_assert(sizeof(Vector3) == 3 * sizeof(float), "Bullet reads Vector3 arrays directly");

namespace {

// Room around the mesh in the tree's quantisation bounds, world units, so that vertices moving a
// little beyond the mesh's first extent (the hole's walls at the far edge) still refit partially.
constexpr float kBoundsPadding = 1.0f;

void Extend(Vector3& lo, Vector3& hi, Vector3 p) {
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
}

bool Inside(Vector3 lo, Vector3 hi, const btVector3& boundsMin, const btVector3& boundsMax) {
    return lo.x >= boundsMin.x() && lo.y >= boundsMin.y() && lo.z >= boundsMin.z() && hi.x <= boundsMax.x() &&
           hi.y <= boundsMax.y() && hi.z <= boundsMax.z();
}

}  // namespace

struct MeshCollisionShape::Impl {
    std::vector<Vector3> vertices;  // Bullet reads these in place (stride 12 bytes)
    std::vector<int> indices;
    std::unique_ptr<btTriangleIndexVertexArray> array;
    std::unique_ptr<btBvhTriangleMeshShape> shape;
    // The previous tree and its array, kept for one more rebuild (see shape()).
    std::unique_ptr<btTriangleIndexVertexArray> retiredArray;
    std::unique_ptr<btBvhTriangleMeshShape> retiredShape;
    std::vector<Vector3> retiredVertices;
    std::vector<int> retiredIndices;
    std::uint64_t version = 0;
    std::uint64_t topologyVersion = 0;
    btVector3 boundsMin{0, 0, 0};  // quantisation bounds the tree was built or refitted with
    btVector3 boundsMax{0, 0, 0};
};

MeshCollisionShape::MeshCollisionShape() : impl_(std::make_unique<Impl>()) {}
MeshCollisionShape::~MeshCollisionShape() = default;

btBvhTriangleMeshShape* MeshCollisionShape::shape() const { return impl_->shape.get(); }

MeshCollisionShape::Update MeshCollisionShape::Rebuild(const Mesh& mesh) {
    if (!mesh.IsValid()) return Update::None;
    Impl& m = *impl_;
    movedMin_ = {1, 1, 1};
    movedMax_ = {-1, -1, -1};
    // Retire the current tree (and the arrays it reads) rather than free it under a holder.
    m.retiredShape = std::move(m.shape);
    m.retiredArray = std::move(m.array);
    m.retiredVertices.swap(m.vertices);
    m.retiredIndices.swap(m.indices);
    m.vertices = mesh.vertices;
    m.indices = mesh.triangles;
    m.version = mesh.version();
    m.topologyVersion = mesh.topologyVersion();
    ++rebuildCount_;
    if (m.indices.empty() || m.vertices.empty()) return Update::Empty;

    Vector3 lo = m.vertices[0], hi = m.vertices[0];
    for (const Vector3& v : m.vertices) Extend(lo, hi, v);
    m.boundsMin = ToBt(lo) - btVector3(kBoundsPadding, kBoundsPadding, kBoundsPadding);
    m.boundsMax = ToBt(hi) + btVector3(kBoundsPadding, kBoundsPadding, kBoundsPadding);

    m.array = std::make_unique<btTriangleIndexVertexArray>(
        static_cast<int>(m.indices.size() / 3), m.indices.data(), static_cast<int>(3 * sizeof(int)),
        static_cast<int>(m.vertices.size()), reinterpret_cast<btScalar*>(m.vertices.data()),
        static_cast<int>(sizeof(Vector3)));
    m.shape = std::make_unique<btBvhTriangleMeshShape>(m.array.get(), true, m.boundsMin, m.boundsMax, true);
    return Update::Rebuilt;
}

MeshCollisionShape::Update MeshCollisionShape::Sync(const Mesh& mesh) {
    Impl& m = *impl_;
    if (mesh.topologyVersion() != m.topologyVersion || mesh.vertices.size() != m.vertices.size() ||
        mesh.triangles.size() != m.indices.size()) {
        return Rebuild(mesh);
    }
    movedMin_ = {1, 1, 1};
    movedMax_ = {-1, -1, -1};
    if (mesh.version() == m.version) return Update::None;
    m.version = mesh.version();
    if (!m.shape) return Update::None;

    // Copy the moved vertices, gathering the box over their old and new places. Every vertex lay
    // inside the tree's quantisation bounds after the last update (a build or a full refit puts
    // the bounds around the whole mesh; a partial refit is done only while all lie inside), so
    // the bounds still hold when every moved vertex lies inside them.
    const size_t n = mesh.vertices.size();
    const Vector3* src = mesh.vertices.data();
    Vector3* dst = m.vertices.data();
    Vector3 movedLo{1e30f, 1e30f, 1e30f}, movedHi{-1e30f, -1e30f, -1e30f};
    bool moved = false, inside = true;
    for (size_t i = 0; i < n; ++i) {
        const Vector3 v = src[i];
        if (!(v == dst[i])) {
            Extend(movedLo, movedHi, dst[i]);
            Extend(movedLo, movedHi, v);
            dst[i] = v;
            moved = true;
            inside = inside && Inside(v, v, m.boundsMin, m.boundsMax);
        }
    }
    if (!moved) return Update::None;
    movedMin_ = movedLo;
    movedMax_ = movedHi;

    if (inside) {
        m.shape->partialRefitTree(ToBt(movedLo), ToBt(movedHi));
        return Update::Partial;
    }
    Vector3 lo = dst[0], hi = dst[0];
    for (size_t i = 0; i < n; ++i) Extend(lo, hi, dst[i]);
    const btVector3 pad(kBoundsPadding, kBoundsPadding, kBoundsPadding);
    m.boundsMin = ToBt(lo) - pad;
    m.boundsMax = ToBt(hi) + pad;
    m.shape->refitTree(m.boundsMin, m.boundsMax);
    return Update::Full;
}

std::optional<MeshCollisionShape::Hit> MeshCollisionShape::Raycast(Vector3 from, Vector3 to) const {
    if (!impl_->shape) return std::nullopt;
    struct Closest final : btTriangleRaycastCallback {
        Closest(const btVector3& a, const btVector3& b) : btTriangleRaycastCallback(a, b) {}
        btScalar reportHit(const btVector3& normal, btScalar fraction, int, int triangleIndex) override {
            if (fraction < best.fraction || best.triangleIndex < 0) {
                best.fraction = fraction;
                best.normal = FromBt(normal.normalized());
                best.triangleIndex = triangleIndex;
            }
            return fraction;  // only nearer hits from now on
        }
        Hit best;
    } callback(ToBt(from), ToBt(to));
    impl_->shape->performRaycast(&callback, ToBt(from), ToBt(to));
    if (callback.best.triangleIndex < 0) return std::nullopt;
    Hit hit = callback.best;
    hit.point = from + (to - from) * hit.fraction;
    // Report the side the ray came from.
    if (Vector3::Dot(hit.normal, to - from) > 0.0f) hit.normal = -hit.normal;
    return hit;
}
