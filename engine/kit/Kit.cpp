#include "engine/kit/Kit.h"

#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Ref.h"
#include "engine/core/Time.h"

namespace {

struct KitState {
    class Tweens tweens;
    DelayedCalls delays;
    PoolRegistry pools;
    SoundPlayer sound;
    class Vibration vibration;
    Ref<KitDriver> driver;
};

KitState& State() {
    static KitState state;
    return state;
}

}  // namespace

namespace Kit {

class Tweens& Tweens() {
    return State().tweens;
}
DelayedCalls& Delays() { return State().delays; }
PoolRegistry& Pools() { return State().pools; }
SoundPlayer& Sound() { return State().sound; }
class Vibration& Vibration() {
    return State().vibration;
}

void EnsureDriver() {
    if (State().driver) return;
    GameObject* object = GameObject::Create("[Kit]");
    Object::DontDestroyOnLoad(object);
    State().driver = object->AddComponent<KitDriver>();
}

void ResetForTests() {
    KitState& s = State();
    s.tweens.CancelAll();
    s.delays.CancelAll();
    s.pools.Clear();
    s.vibration.Clear();
    s.sound.SetDevice(nullptr);
    s.driver = nullptr;
}

}  // namespace Kit

void KitDriver::Update() {
    float dt = Time::deltaTime();
    // Delayed calls first: a call that starts a tween sees it begin in the next frame, as a
    // tween started from any other Update does.
    Kit::Delays().Advance(dt);
    Kit::Tweens().Advance(dt);
}
