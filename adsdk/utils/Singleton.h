#pragma once

namespace VelomarkAds {

// A plain process-wide object: `class FireCloudMsg : public Singleton<FireCloudMsg>`. The one T
// is built with T's public parameterless constructor before the first Instance() returns and
// lives until the process ends. Main thread (its construction is thread-safe all the same).
template <class T>
class Singleton {
public:
    static T& Instance() {
        static T instance;
        return instance;
    }

protected:
    Singleton() = default;
    ~Singleton() = default;
};

}  // namespace VelomarkAds
