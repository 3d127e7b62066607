#include <benchmark/benchmark.h>

#include "game/ground/BackSeaGeometry.h"
#include "game/ground/HoleWallMesh.h"
#include "game/ground/PlaygroundGeometry.h"

namespace {

// One steering frame's rewrite of a playground mesh (no normals: they are flagged only at level
// start and during the stage transfer). Budget: 3 us.
void BM_WritePlaygroundPart(benchmark::State& state) {
    const Mesh wall = HoleWallMesh::Build();
    const HoleRingQuadrants ring = PlaygroundGeometry::SplitHoleRing(wall);
    Mesh mesh;
    PlaygroundGeometry::AllocatePlaygroundMesh(mesh, wall, ring);
    PlaygroundPartParams p;
    p.holePosition = {2.75f, 0, 0.6f};
    bool recalc = false;
    float t = 0;
    for (auto _ : state) {
        t += 0.001f;
        p.holePosition.x = 2.75f + 2.0f * (t - static_cast<int>(t) - 0.5f);
        p.holePosition.z = 0.6f + 8.0f * (t - static_cast<int>(t));
        PlaygroundGeometry::WritePlaygroundPart(mesh, wall, ring, p, recalc);
        benchmark::DoNotOptimize(mesh.vertices.data());
    }
    state.counters["vertices"] = static_cast<double>(mesh.vertices.size());
}
BENCHMARK(BM_WritePlaygroundPart);

// One back-sea frame over the default 1,566 vertices (two noise samples each, then normals).
// Budget: 80 us.
void BM_BackSeaFrame(benchmark::State& state) {
    Mesh sea = BackSeaGeometry::BuildLattice({10, 30}, 1.5f);
    const std::vector<Vector3> rest = sea.vertices;
    BackSeaGeometry::SheetPoints points = BackSeaGeometry::SharePoints(sea, rest);
    float offset = 0;
    for (auto _ : state) {
        offset += 0.004f;
        BackSeaGeometry::AnimateFrame(sea, points, offset, 0.35f, 0.4f);
        benchmark::DoNotOptimize(sea.vertices.data());
    }
    state.counters["vertices"] = static_cast<double>(sea.vertices.size());
}
BENCHMARK(BM_BackSeaFrame);

}  // namespace
