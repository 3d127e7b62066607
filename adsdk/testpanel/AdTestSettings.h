#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace VelomarkAds {

// What the ad test screen registers before it starts the ad layer
// (assets/settings/adtest.json): the developers' ads-network test devices and the addresses of
// the two documents.
struct AdTestSettings {
    std::vector<std::string> testDevices;  // 32 hexadecimal digits each
    std::string termsUrl;
    std::string privacyUrl;

    // Null with *error set ("FILE: why") when the file cannot be read, is not a JSON object, a
    // key has the wrong type or a device id is not 32 hexadecimal digits. Absent keys stay empty.
    static std::optional<AdTestSettings> Load(const std::filesystem::path& file, std::string* error = nullptr);
    // streamingAssetsPath()/settings/adtest.json
    static std::filesystem::path DefaultFile();
};

}  // namespace VelomarkAds
