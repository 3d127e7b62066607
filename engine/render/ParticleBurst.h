#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/math/Color.h"
#include "engine/math/Vector3.h"

class Material;
class Mesh;

// Short bursts of small flat-shaded shards that fly out of a ring, fall under gravity and shrink
// away. All shards are one mesh in world coordinates (each shard's colour in its vertex colours),
// rewritten every frame while any is alive and drawn by the MeshRenderer on this object, which
// is added on Awake (with a white lit material, casting no shadow) when missing; keep the object
// at the origin. With nothing alive the behaviour switches itself off and costs nothing; where
// nothing renders (no RenderSystem) Emit does nothing. Its own random numbers, so bursts never
// change the game's random sequence. Scaled game time. Main thread only.
class ParticleBurst final : public Behaviour {
public:
    float lifetime = 0.6f;  // seconds a shard lives
    float outSpeed = 1.6f;  // away from the ring's centre, units per second
    float upSpeed = 2.8f;   // upward at the start, units per second
    float size = 0.085f;    // half the shard's extent at birth
    float gravity = 9.81f;
    std::uint32_t seed = 11;

    // `count` shards on a horizontal ring of `radius` around `center`, in `color` (each lifted a
    // little toward white).
    void Emit(Vector3 center, float radius, Color color, int count);
    int aliveCount() const { return static_cast<int>(shards_.size()); }
    const std::shared_ptr<Mesh>& mesh() const { return mesh_; }

    void Awake() override;
    void Update() override;

private:
    struct Shard {
        Vector3 position, velocity, axis;
        Color color;
        float age = 0;
    };
    void Rebuild();

    std::vector<Shard> shards_;
    std::shared_ptr<Mesh> mesh_;
    std::minstd_rand rng_;
};
