// Cost of the engine's own frame work. Target: a headless frame of an empty scene with 1,000
// behaviours that override Update stays under 20 us (measured with the release preset).
#include <benchmark/benchmark.h>

#include "engine/core/Behaviour.h"
#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"

namespace {
struct Ticker : Behaviour {
    int frames = 0;
    void Update() override { ++frames; }
};

struct Quiet : Behaviour {};  // overrides nothing: not in the per-frame lists at all

struct Waiter : Behaviour {
    Routine Loop() {
        while (true) co_await NextFrame{};
    }
};

void BM_Frame_1000UpdateBehaviours(benchmark::State& state) {
    Engine::ResetForTests();
    Debug::SetConsoleEnabled(false);
    for (int i = 0; i < 1000; ++i) GameObject::Create("b")->AddComponent<Ticker>();
    Engine::Tick(1.0 / 60.0);  // Start
    for (auto _ : state) Engine::Tick(1.0 / 60.0);
    state.SetItemsProcessed(state.iterations() * 1000);
    Engine::ResetForTests();
}
BENCHMARK(BM_Frame_1000UpdateBehaviours);

void BM_Frame_1000BehavioursWithoutHooks(benchmark::State& state) {
    Engine::ResetForTests();
    for (int i = 0; i < 1000; ++i) GameObject::Create("b")->AddComponent<Quiet>();
    Engine::Tick(1.0 / 60.0);
    for (auto _ : state) Engine::Tick(1.0 / 60.0);
    Engine::ResetForTests();
}
BENCHMARK(BM_Frame_1000BehavioursWithoutHooks);

void BM_Frame_1000RoutinesOnNextFrame(benchmark::State& state) {
    Engine::ResetForTests();
    for (int i = 0; i < 1000; ++i) {
        auto* w = GameObject::Create("w")->AddComponent<Waiter>();
        w->StartCoroutine(w->Loop());
    }
    for (auto _ : state) Engine::Tick(1.0 / 60.0);
    state.SetItemsProcessed(state.iterations() * 1000);
    Engine::ResetForTests();
}
BENCHMARK(BM_Frame_1000RoutinesOnNextFrame);

void BM_CreateAndDestroyObject(benchmark::State& state) {
    Engine::ResetForTests();
    for (auto _ : state) {
        GameObject* go = GameObject::Create("tmp");
        go->AddComponent<Ticker>();
        Object::Destroy(go);
        Engine::Tick(1.0 / 60.0);
    }
    Engine::ResetForTests();
}
BENCHMARK(BM_CreateAndDestroyObject);
}  // namespace
