#pragma once

#include "engine/core/Behaviour.h"
#include "engine/kit/ObjectPool.h"
#include "engine/kit/SoundPlayer.h"
#include "engine/kit/Tweens.h"
#include "engine/kit/Vibration.h"

// The game-template kit's process-wide services. Tweens and delayed calls run on scaled game
// time: KitDriver (created by EnsureDriver, kept across scene loads) advances them by
// Time::deltaTime() in its Update. Main thread only.
//
//   Kit::Tweens().To(Vector3::one(), {1, 0, 1}, 0.4f, Ease::OutCubic,
//                    [t](Vector3 s) { t->SetLocalScale(s); }, [t] { t->SetLocalScale({}); }, t);
//   Kit::Delays().Schedule(1.0f, [] { GameController::GameOver(); });
namespace Kit {

class Tweens& Tweens();
DelayedCalls& Delays();
PoolRegistry& Pools();
SoundPlayer& Sound();
class Vibration& Vibration();

// Makes sure the driver object exists (idempotent; also re-creates it after an engine reset).
void EnsureDriver();
// Forgets every tween, call, pool and vibration record (tests; the engine reset frees objects).
void ResetForTests();

}  // namespace Kit

// Advances the kit's tweens and delayed calls each frame by the scaled frame time.
class KitDriver final : public Behaviour {
public:
    void Update() override;
};
