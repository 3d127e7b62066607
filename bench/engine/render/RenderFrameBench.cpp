// A full game frame on the software rasteriser (Mesa llvmpipe through SDL's offscreen driver):
// ~200 items in four shapes and two materials, two playground meshes, the connecting strip and the
// animated low-poly sea (re-uploaded every frame), at 1080 x 1920, with the game's look: the edge
// filter, soft shadows from the light over the playground (the sea neither casts nor
// receives them, as in the game). Reports draw calls per frame.
// SINKHOLE_BENCH_SCREENSHOT=file.png writes the last frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/math/Mathf.h"
#include "engine/mesh/Mesh.h"
#include "engine/render/GlContext.h"
#include "engine/render/GlRenderer.h"
#include "engine/render/Material.h"

namespace {

std::shared_ptr<Mesh> Build(std::vector<Vector3> v, std::vector<int> t) {
    auto m = std::make_shared<Mesh>();
    m->SetVertices(std::move(v));
    m->SetTriangles(std::move(t));
    return m;
}

std::shared_ptr<Mesh> Cube() {
    std::vector<Vector3> v;
    std::vector<int> t;
    const Vector3 n[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const Vector3& f : n) {
        Vector3 a = std::fabs(f.y) > 0.5f ? Vector3{1, 0, 0} : Vector3{0, 1, 0};
        Vector3 b = Vector3::Cross(f, a);
        int base = static_cast<int>(v.size());
        for (auto [s, r] : {std::pair{-1.f, -1.f}, {-1.f, 1.f}, {1.f, 1.f}, {1.f, -1.f}})
            v.push_back((f + a * s + b * r) * 0.25f);
        t.insert(t.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    return Build(v, t);
}

std::shared_ptr<Mesh> Revolve(int segments, int rings, bool sphere) {
    std::vector<Vector3> v;
    std::vector<int> t;
    for (int r = 0; r <= rings; ++r) {
        float phi = Mathf::PI * static_cast<float>(r) / static_cast<float>(rings);
        float radius = sphere ? 0.25f * std::sin(phi) : 0.22f;
        float y = sphere ? 0.25f * std::cos(phi) : 0.3f - 0.6f * static_cast<float>(r) / static_cast<float>(rings);
        for (int s = 0; s < segments; ++s) {
            float th = 2 * Mathf::PI * static_cast<float>(s) / static_cast<float>(segments);
            v.push_back({radius * std::cos(th), y, radius * std::sin(th)});
        }
    }
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            int a = r * segments + s, b = r * segments + (s + 1) % segments;
            t.insert(t.end(), {a, b, a + segments, b, b + segments, a + segments});
        }
    return Build(v, t);
}

std::shared_ptr<Mesh> Pyramid() {
    return Build({{-0.25f, -0.25f, -0.25f},
                  {0.25f, -0.25f, -0.25f},
                  {0.25f, -0.25f, 0.25f},
                  {-0.25f, -0.25f, 0.25f},
                  {0, 0.3f, 0}},
                 {0, 1, 4, 1, 2, 4, 2, 3, 4, 3, 0, 4, 0, 2, 1, 0, 3, 2});
}

// A flat grid from (x0, z0), w x l cells of `cell` units.
std::shared_ptr<Mesh> Grid(float x0, float z0, int w, int l, float cell) {
    std::vector<Vector3> v;
    std::vector<int> t;
    for (int j = 0; j <= l; ++j)
        for (int i = 0; i <= w; ++i)
            v.push_back({x0 + static_cast<float>(i) * cell, 0, z0 + static_cast<float>(j) * cell});
    for (int j = 0; j < l; ++j)
        for (int i = 0; i < w; ++i) {
            int a = j * (w + 1) + i;
            t.insert(t.end(), {a, a + w + 1, a + w + 2, a, a + w + 2, a + 1});
        }
    return Build(v, t);
}

// The back sea's lattice of equilateral triangles (no shared vertices), 10 x 30 points.
std::shared_ptr<Mesh> Sea(std::vector<Vector3>& rest) {
    const float e = 1.5f, b = std::sqrt(e * e - e * e * 0.25f);
    std::vector<Vector3> v;
    std::vector<int> t;
    Vector3 o{-7, -0.6f, -6};
    float d = 1;
    for (int r = 0; r < 30; ++r) {
        for (int j = 0; j < 9 && r < 29; ++j) {
            float x = static_cast<float>(j) * e;
            Vector3 tri[6];
            if (d > 0) {
                tri[0] = {x, 0, 0}, tri[1] = {x + e / 2, 0, b}, tri[2] = {x + e, 0, 0};
                tri[3] = {x + e, 0, 0}, tri[4] = {x + e / 2, 0, b}, tri[5] = {x + 1.5f * e, 0, b};
            } else {
                tri[0] = {x, 0, 0}, tri[1] = {x - e / 2, 0, b}, tri[2] = {x + e / 2, 0, b};
                tri[3] = {x, 0, 0}, tri[4] = {x + e / 2, 0, b}, tri[5] = {x + e, 0, 0};
            }
            for (const Vector3& p : tri) {
                t.push_back(static_cast<int>(v.size()));
                v.push_back(o + p);
            }
        }
        o = o + Vector3{e / 2 * d, 0, b};
        d = -d;
    }
    rest = v;
    return Build(v, t);
}

std::shared_ptr<Material> Mat(Color c, Color emission = Color::black(), bool emissive = false) {
    auto m = std::make_shared<Material>();
    m->SetColor(c);
    if (emissive) {
        m->EnableKeyword("_EMISSION");
        m->SetColor("_EmissionColor", emission);
    }
    return m;
}

void BM_RenderGameFrame(benchmark::State& state) {
    GlContext::Options o;
    o.width = 1080;
    o.height = 1920;
    o.visible = false;
    o.vsync = false;
    o.offscreen = true;
    std::string error;
    auto ctx = GlContext::Create(o, &error);
    if (!ctx) {
        state.SkipWithError(("no GL context: " + error).c_str());
        return;
    }
    GlRenderer::Options ro;
    ro.msaaSamples = static_cast<int>(state.range(0));
    ro.smoothEdges = state.range(1) != 0;
    auto gl = GlRenderer::Create(*ctx, ro, &error);
    if (!gl) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::shared_ptr<Mesh> shapes[4] = {Cube(), Revolve(10, 6, true), Revolve(10, 1, false), Pyramid()};
    auto item = Mat(Color::FromRgba32(0xFF, 0xC8, 0x3D)),
         obstacle = Mat(Color::FromRgba32(0xE8, 0x4A, 0x5F), Color(0.25f, 0.02f, 0.05f), true);
    auto ground = Mat(Color::FromRgba32(0x8E, 0xE0, 0x9B)), border = Mat(Color::FromRgba32(0x5C, 0xB8, 0x72));
    auto seaMat = Mat(Color::FromRgba32(0x4F, 0xB6, 0xE8), Color(0.02f, 0.08f, 0.12f), true);
    auto first = Grid(0, 0, 22, 38, 0.25f), second = Grid(0, 15.5f, 22, 38, 0.25f),
         strip = Grid(2.25f, 9.5f, 4, 24, 0.25f);
    auto rim = Grid(-0.3f, -0.3f, 1, 1, 6.1f);
    std::vector<Vector3> rest;
    auto sea = Sea(rest);
    RenderView view;
    view.cameraPosition = {2.75f, 10.3f, -0.7f};
    Quaternion rot = Quaternion::Euler(62, 0, 0);
    view.view = Matrix4x4::View(view.cameraPosition, rot);
    view.projection = Matrix4x4::Perspective(60, 1080.0f / 1920.0f, 0.3f, 100);
    view.background = Color::FromRgba32(0x8F, 0xD3, 0xF4);
    view.fogStart = 22;
    view.fogEnd = 60;
    view.vignette = 0.18f;
    RenderLight light;
    light.direction = Quaternion::Euler(40, -40, 0) * Vector3::forward();
    light.intensity = 1.0f;
    light.shadows = state.range(2) != 0;
    light.shadowCenter = {2.75f, 0, 5.25f};  // where the camera looks
    light.shadowRadius = 9.0f;
    float t = 0;
    auto frame = [&] {
        t += 1.0f / 60;
        for (std::size_t i = 0; i < rest.size(); ++i)
            sea->vertices[i] = {rest[i].x + 0.3f * std::sin(rest[i].z * 0.7f + t),
                                rest[i].y + 0.25f * std::sin(rest[i].x * 0.9f + rest[i].z * 0.4f + 2 * t), rest[i].z};
        sea->MarkChanged();
        gl->BeginFrame(view, light);
        gl->Draw({sea, seaMat, Matrix4x4::identity(), /*castShadows=*/false, /*receiveShadows=*/false});
        gl->Draw({rim, border, Matrix4x4::TRS({0, -0.05f, 0}, Quaternion::identity(), Vector3::one())});
        gl->Draw({first, ground, Matrix4x4::identity()});
        gl->Draw({second, ground, Matrix4x4::identity()});
        gl->Draw({strip, ground, Matrix4x4::identity()});
        for (int i = 0; i < 200; ++i) {
            float x = 0.4f + static_cast<float>(i % 10) * 0.52f, z = 0.8f + static_cast<float>(i / 10) * 0.42f;
            if (i >= 100) z += 7.0f;  // the rest lie on the second playground
            gl->Draw({shapes[i % 4], i % 9 == 0 ? obstacle : item,
                      Matrix4x4::TRS({x, 0.25f, z}, Quaternion::Euler(0, static_cast<float>(i * 37 % 90), 0),
                                     Vector3::one())});
        }
        gl->DrawRect({40, 1780, 1000, 60}, Color(1, 1, 1, 0.35f));
        gl->DrawText("Level 12", {430, 1795}, 48, Color::white());
        gl->EndFrame();
        // Finish the GPU work inside the timed region (the software rasteriser is asynchronous).
        benchmark::DoNotOptimize(gl->ReadPixels().width());
    };
    // The software rasteriser compiles its shader variants on first use, and every run of this
    // function has a new context: a few frames first, so the timed ones are the steady state.
    for (int i = 0; i < 5; ++i) frame();
    for (auto _ : state) frame();
    state.counters["draw_calls"] = gl->stats().drawCalls;
    state.counters["triangles"] = static_cast<double>(gl->stats().triangles);
    if (const char* shot = std::getenv("SINKHOLE_BENCH_SCREENSHOT")) {
        if (!gl->CaptureToPng(shot, &error)) std::fprintf(stderr, "screenshot failed: %s\n", error.c_str());
    }
}
// Arguments: multisampling samples, edge filter on (without multisampling), shadows on. 0/1/1 is
// the game's look; the others show what each part costs, and 4/0/1 the look with multisampling.
BENCHMARK(BM_RenderGameFrame)
    ->ArgNames({"msaa", "smooth", "shadows"})
    ->Args({0, 1, 1})
    ->Args({4, 0, 1})
    ->Args({0, 0, 1})
    ->Args({0, 1, 0})
    ->Args({0, 0, 0})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
