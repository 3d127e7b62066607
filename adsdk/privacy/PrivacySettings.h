#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace VelomarkAds {

// The start-up scene's settings (assets/settings/privacy.json): the two document addresses and
// the test devices registered with the ads networks.
struct PrivacySettings {
    // The studio's documents: what the links open when the settings do not say.
    static constexpr const char* kBuiltInPrivacyPolicyUrl = "https://www.velomark.com/sinkhole/privacy-policy.html";
    static constexpr const char* kBuiltInTermsUrl = "https://www.velomark.com/sinkhole/terms-of-service.html";

    std::string privacyPolicyUrl;
    std::string termsUrl;
    std::vector<std::string> admobTestDevices;     // 32 upper-case hexadecimal digits each
    std::vector<std::string> facebookTestDevices;  // 8-4-4-4-12 hexadecimal form

    // Null with *error set ("FILE: why") when the file is missing or malformed; keys that are
    // absent keep their empty defaults.
    static std::optional<PrivacySettings> Load(const std::filesystem::path& file, std::string* error = nullptr);
    // streamingAssetsPath()/settings/privacy.json
    static std::filesystem::path DefaultFile();
};

}  // namespace VelomarkAds
