#pragma once

#include <string>
#include <vector>

namespace SandboxAds {

// Settings of the mediation partner network ("sandbox.mediation.FacebookAdapter"): its own list of
// test devices, registered apart from the main request configuration.
// Threads: any thread; the list is guarded by a mutex.
class PartnerAdSettings {
public:
    static void AddTestDevice(const std::string& deviceId);
    [[nodiscard]] static std::vector<std::string> TestDevices();
    static void ClearTestDevices();
};

}  // namespace SandboxAds
