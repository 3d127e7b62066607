#pragma once

#include <memory>

namespace VelomarkAds {

// A plain object created on the first Get() with T's public parameterless constructor; later
// calls return the same object, which lives until the process ends. Main thread only.
template <class T>
class ManualSingleton {
public:
    static T* Get() {
        if (!_instance) _instance = std::make_unique<T>();
        return _instance.get();
    }

protected:
    ManualSingleton() = default;
    ~ManualSingleton() = default;

private:
    static inline std::unique_ptr<T> _instance;
};

}  // namespace VelomarkAds
