// The frame loop: Engine::Tick.
//
// One frame, in this order (the common engine's order; tests/engine/core/FrameLoopTest.cpp
// checks it):
//   1. time advances: frameCount + 1; unscaled time by realDt; game time by
//      min(realDt, maximumDeltaTime) * timeScale; the virtual wall clock by realDt;
//   2. EngineSystem::BeginFrame (input);
//   3. Start of every behaviour enabled since the last frame (before its first FixedUpdate or
//      Update); behaviours added from here on take part from the next frame;
//   4. fixed steps while the fixed time lags the game time by a full fixedDeltaTime, each:
//      FixedUpdate, EngineSystem::PhysicsStep (which sends trigger enter/exit), routines waiting
//      for WaitForFixedUpdate;
//   5. EngineSystem::BeforeUpdate (web requests, queued events);
//   6. Update;
//   7. routines waiting on frames, times and conditions (NextFrame, WaitForSeconds,
//      WaitForSecondsRealtime, WaitUntil/WaitWhile, isDone()), then delayed destroys that are due;
//   8. LateUpdate;
//   9. EngineSystem::Render;
//  10. routines waiting for WaitForEndOfFrame;
//  11. deferred destroys (OnDisable, OnDestroy, then freed), then scene loads (builders,
//      activation: old scene destroyed, new scene's Awake/OnEnable);
//  12. EngineSystem::EndFrame; removed systems are freed.
#include <algorithm>
#include <cmath>
#include <iterator>

#include "engine/core/Clock.h"
#include "engine/core/Engine.h"
#include "engine/core/EngineInternal.h"
#include "engine/core/FrameProfile.h"

namespace {
void ForSystems(void (EngineSystem::*hook)()) {
    const auto& view = EngineAccess::SystemView();
    for (std::size_t i = 0; i < view.size(); ++i) {
        EngineSystem* sys = view[i];
        FrameProfile::Scope layer(FrameProfile::enabled() ? FrameProfile::LayerOf(sys) : 0);
        SafeCall([&] { (sys->*hook)(); });
    }
}

void RunDueTimedDestroys() {
    EngineState& s = S();
    if (s.timedDestroys.empty()) return;
    auto due = std::partition(s.timedDestroys.begin(), s.timedDestroys.end(),
                              [&](const EngineState::TimedDestroy& d) { return d.object && d.at > s.time + 1e-9; });
    std::vector<EngineState::TimedDestroy> ready(std::make_move_iterator(due),
                                                 std::make_move_iterator(s.timedDestroys.end()));
    s.timedDestroys.erase(due, s.timedDestroys.end());
    for (auto& d : ready) Object::Destroy(d.object.get());
}
}  // namespace

bool Engine::Tick(double realDt) {
    EngineState& s = S();
    if (quitRequested()) {
        s.quit = true;
        return false;
    }
    if (!(realDt >= 0.0) || !std::isfinite(realDt)) realDt = 0.0;

    // 1. time
    ++s.frameCount;
    s.unscaledDeltaTime = realDt;
    s.unscaledTime += realDt;
    s.deltaTime = std::min(realDt, s.maximumDeltaTime) * s.timeScale;
    s.time += s.deltaTime;
    Clock::Get().AdvanceWithLoop(realDt);
    for (int k = 0; k < 3; ++k) s.frameSize[k] = s.lists[k].size();

    // 2.
    ForSystems(&EngineSystem::BeginFrame);
    // 3.
    EngineAccess::RunStarts();

    // 4. fixed steps; the tolerance absorbs rounding of the sums (1/60 vs 0.02 steps).
    const double eps = 1e-9;
    while (s.fixedDeltaTime > 0.0 && s.fixedTime + s.fixedDeltaTime <= s.time + eps) {
        s.fixedTime += s.fixedDeltaTime;
        s.inFixedStep = true;
        EngineAccess::RunList(0);
        const auto& view = EngineAccess::SystemView();
        float dt = static_cast<float>(s.fixedDeltaTime);
        for (std::size_t i = 0; i < view.size(); ++i) {
            EngineSystem* sys = view[i];
            FrameProfile::Scope layer(FrameProfile::enabled() ? FrameProfile::LayerOf(sys) : 0);
            SafeCall([&] { sys->PhysicsStep(dt); });
        }
        EngineAccess::RunTickPass(WaitKind::FixedUpdate);
        s.inFixedStep = false;
        if (quitRequested()) break;
    }

    // 5-8.
    ForSystems(&EngineSystem::BeforeUpdate);
    EngineAccess::RunList(1);
    EngineAccess::RunFramePass();
    RunDueTimedDestroys();
    EngineAccess::RunList(2);

    // 9-10.
    ForSystems(&EngineSystem::Render);
    EngineAccess::RunTickPass(WaitKind::EndOfFrame);

    // 11.
    EngineAccess::FlushDestroys();
    EngineAccess::ProcessSceneLoads();
    EngineAccess::FlushDestroys();
    EngineAccess::CompactLists();
    EngineAccess::CompactRoutines();

    // 12.
    ForSystems(&EngineSystem::EndFrame);
    EngineAccess::FreeRemovedSystems();

    if (FrameProfile::enabled()) FrameProfile::CountFrame();
    if (quitRequested()) s.quit = true;
    return !s.quit;
}
