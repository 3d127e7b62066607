#pragma once

#include "adsdk/utils/SingletonName.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Ref.h"
#include "engine/delay/DelayBehaviour.h"

namespace VelomarkAds {

namespace singleton_detail {

// The component singleton lookup: the slot if it still holds a live component, else the first
// active T in the loaded scenes, else a new scene object named after T with a T on it
// (kept across scene loads when `keepAcrossLoads`). Main thread only.
template <class T>
T* FindOrCreate(Ref<T>& slot, bool keepAcrossLoads) {
    if (slot) return slot.get();
    slot = FindObjectOfType<T>();
    if (!slot) {
        GameObject* object = GameObject::Create(ShortClassName<T>());
        T* created = object->AddComponent<T>();
        slot = created;
        if (keepAcrossLoads) Object::DontDestroyOnLoad(object);
    }
    return slot.get();
}

}  // namespace singleton_detail

// A component that exists once while its scene object lives; it is not kept across scene loads.
// `class RecommendPanel : public SingletonMono<RecommendPanel>`. The slot reads empty once the
// component's object has been destroyed, so the next Get() finds or creates another.
template <class T>
class SingletonMono : public DelayBehaviour {
public:
    static T* Get() { return singleton_detail::FindOrCreate(_instance, false); }

    // Destroys the scene object carrying this component and empties the slot.
    void Dispose() {
        Object::Destroy(gameObject());
        _instance = nullptr;
    }

protected:
    SingletonMono() = default;
    void OnDestroy() override { _instance = nullptr; }

private:
    static inline Ref<T> _instance;
};

}  // namespace VelomarkAds
