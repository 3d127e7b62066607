/*
 * Keeps one process-wide list of device ids behind a mutex; ids are stored in call order, and
 * readers get a copy.
 */
#include "platform/ads/PartnerAdSettings.h"

#include <mutex>

#include <spdlog/spdlog.h>

namespace SandboxAds {

namespace {
struct Devices {
    std::mutex mutex;
    std::vector<std::string> ids;
};
Devices& TheDevices() {
    // Built on the first call; C++ makes this initialisation thread-safe.
    static Devices devices;
    return devices;
}
}  // namespace

void PartnerAdSettings::AddTestDevice(const std::string& deviceId) {
    Devices& devices = TheDevices();
    std::lock_guard lock(devices.mutex);
    // Duplicates are kept: adding the same id twice stores it twice.
    devices.ids.push_back(deviceId);
    spdlog::debug("[ads] partner network test device added: {}", deviceId);
}

std::vector<std::string> PartnerAdSettings::TestDevices() {
    Devices& devices = TheDevices();
    std::lock_guard lock(devices.mutex);
    return devices.ids;
}

void PartnerAdSettings::ClearTestDevices() {
    Devices& devices = TheDevices();
    std::lock_guard lock(devices.mutex);
    devices.ids.clear();
}

}  // namespace SandboxAds
