#include <benchmark/benchmark.h>

#include "engine/physics/MeshCollisionShape.h"
#include "game/ground/HoleWallMesh.h"
#include "game/ground/PlaygroundGeometry.h"

namespace {

// A playground mesh and a sequence of hole positions along a steering path.
struct Fixture {
    Mesh wall = HoleWallMesh::Build();
    HoleRingQuadrants ring = PlaygroundGeometry::SplitHoleRing(wall);
    Mesh mesh;
    bool recalc = false;
    float t = 0;
    Fixture() {
        PlaygroundGeometry::AllocatePlaygroundMesh(mesh, wall, ring);
        Next();
    }
    void Next() {
        t += 0.001f;
        const float f = t - static_cast<int>(t);
        PlaygroundPartParams p;
        p.holePosition = {2.75f + 2.0f * (f - 0.5f), 0, 0.6f + 8.0f * f};
        PlaygroundGeometry::WritePlaygroundPart(mesh, wall, ring, p, recalc);
    }
};

// Refit in place after the hole moved (what every steering frame costs the collider).
// Budget: 30 us, and at least 5 times cheaper than BM_MeshShapeRebuild.
void BM_MeshShapeRefit(benchmark::State& state) {
    Fixture f;
    MeshCollisionShape shape;
    shape.Sync(f.mesh);
    for (auto _ : state) {
        state.PauseTiming();
        f.Next();
        state.ResumeTiming();
        benchmark::DoNotOptimize(shape.Sync(f.mesh));
    }
    state.counters["rebuilds"] = static_cast<double>(shape.rebuildCount());
}
BENCHMARK(BM_MeshShapeRefit);

// The same update by building a new tree.
void BM_MeshShapeRebuild(benchmark::State& state) {
    Fixture f;
    MeshCollisionShape shape;
    for (auto _ : state) {
        state.PauseTiming();
        f.Next();
        state.ResumeTiming();
        benchmark::DoNotOptimize(shape.Rebuild(f.mesh));
    }
}
BENCHMARK(BM_MeshShapeRebuild);

}  // namespace
