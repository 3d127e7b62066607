/*
 * Simulates short-lived shards on the CPU and writes them all into one mesh, which a MeshFilter
 * and MeshRenderer on the same object draw. Emit adds shards and switches updates on; Update ages
 * and moves them, drops the expired ones and switches itself off when none remain. Both end in
 * Rebuild, which writes through the mesh that Awake creates, so Awake must run before a burst is
 * emitted.
 */
#include "engine/render/ParticleBurst.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/math/Mathf.h"
#include "engine/mesh/Mesh.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSystem.h"

void ParticleBurst::Awake() {
    rng_.seed(seed);
    mesh_ = std::make_shared<Mesh>();
    auto* filter = gameObject()->GetComponent<MeshFilter>();
    if (!filter) filter = gameObject()->AddComponent<MeshFilter>();
    filter->SetSharedMesh(mesh_);
    auto* renderer = gameObject()->GetComponent<MeshRenderer>();
    if (!renderer) renderer = gameObject()->AddComponent<MeshRenderer>(std::make_shared<Material>());
    renderer->castShadows = false;
    if (shards_.empty()) SetEnabled(false);
}

void ParticleBurst::Emit(Vector3 center, float radius, Color color, int count) {
    if (!RenderSystem::Current() || count <= 0) return;  // nobody would see it
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int i = 0; i < count; ++i) {
        // One shard per equal sector, at a random place inside it, so the ring has no large gaps.
        // With count 4, i = 1 and a draw of 0.5 this is 1.5 / 4 of a turn, or 135 degrees.
        const float angle = (static_cast<float>(i) + unit(rng_)) / static_cast<float>(count) * 2.0f * Mathf::PI;
        const Vector3 out{std::cos(angle), 0.0f, std::sin(angle)};
        Shard s;
        s.position = center + out * radius;
        const float speed = 0.6f + 0.8f * unit(rng_);
        s.velocity = out * (outSpeed * speed) + Vector3{0.0f, upSpeed * (0.7f + 0.6f * unit(rng_)), 0.0f};
        s.axis = Vector3{unit(rng_) - 0.5f, unit(rng_) - 0.5f, unit(rng_) - 0.5f};
        // Lighter than the item, some more than others: they read as sparks of it.
        Color c = Color::Lerp(color, Color::white(), 0.15f + 0.35f * unit(rng_));
        s.color = Color{c.r, c.g, c.b, 1.0f};
        shards_.push_back(s);
    }
    SetEnabled(true);
    Rebuild();
}

void ParticleBurst::Update() {
    const float dt = Time::deltaTime();
    for (Shard& s : shards_) {
        s.age += dt;
        s.velocity.y -= gravity * dt;
        s.position = s.position + s.velocity * dt;
    }
    std::erase_if(shards_, [this](const Shard& s) { return s.age >= lifetime; });
    // Must run before switching off: with no shards left it empties the mesh, which would
    // otherwise keep showing the last ones.
    Rebuild();
    if (shards_.empty()) SetEnabled(false);
}

// Each shard is a small tetrahedron, tumbling and shrinking with age.
void ParticleBurst::Rebuild() {
    mesh_->vertices.clear();
    mesh_->colors.clear();
    std::vector<int> triangles;
    triangles.reserve(shards_.size() * 12);
    static constexpr Vector3 kCorners[4] = {{1, 1, 1}, {1, -1, -1}, {-1, 1, -1}, {-1, -1, 1}};
    static constexpr int kFaces[12] = {0, 1, 2, 0, 3, 1, 0, 2, 3, 1, 3, 2};
    for (const Shard& s : shards_) {
        const float life = std::clamp(1.0f - s.age / lifetime, 0.0f, 1.0f);
        // The square root keeps shards large for longer and shrinks them fast at the end: with a
        // quarter of the life left, half is still 0.5 * size.
        const float half = size * std::sqrt(life);
        const float turn = s.age * 9.0f;
        const Vector3 a = s.axis.normalized();
        const int base = static_cast<int>(mesh_->vertices.size());
        for (const Vector3& c : kCorners) {
            // A cheap tumble: rotate the corner about the shard's axis by `turn` radians.
            const Vector3 v = c * half;
            // Rodrigues' rotation formula, which needs a unit axis, hence the normalized copy
            // above.
            const Vector3 r = v * std::cos(turn) + Vector3::Cross(a, v) * std::sin(turn) +
                              a * (Vector3::Dot(a, v) * (1.0f - std::cos(turn)));
            mesh_->vertices.push_back(s.position + r);
            mesh_->colors.push_back(s.color);
        }
        // Face indices count from the shard's own first vertex: the second shard has base 4, so
        // its face 0, 1, 2 becomes 4, 5, 6.
        for (int f : kFaces) triangles.push_back(base + f);
    }
    mesh_->SetTriangles(std::move(triangles));
    mesh_->MarkChanged();
}
