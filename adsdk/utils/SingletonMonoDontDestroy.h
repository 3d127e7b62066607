#pragma once

#include "adsdk/utils/SingletonMono.h"
#include "engine/core/Ref.h"
#include "engine/delay/DelayBehaviour.h"

namespace VelomarkAds {

// A component that exists once per process: `class AdAppHelper : public
// SingletonMonoDontDestroy<AdAppHelper>`. Get() returns the live instance, else the first active
// T in the loaded scenes (not marked to survive loads: it lives as long as its scene object),
// else a new scene object named after T ("AdAppHelper") that survives scene loads.
template <class T>
class SingletonMonoDontDestroy : public DelayBehaviour {
public:
    static T* Get() { return singleton_detail::FindOrCreate(_instance, true); }

protected:
    SingletonMonoDontDestroy() = default;

private:
    static inline Ref<T> _instance;
};

}  // namespace VelomarkAds
