/*
 * Reads the document addresses and ad test devices from a small JSON file into a PrivacySettings
 * value. Load is all or nothing: the value is returned after each known key has passed its type
 * check, and the first problem ends the read with nullopt and a message.
 */
#include "adsdk/privacy/PrivacySettings.h"

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/LocalFile.h"
#include "engine/services/Application.h"

namespace VelomarkAds {

std::filesystem::path PrivacySettings::DefaultFile() {
    return std::filesystem::path(Application::streamingAssetsPath()) / "settings" / "privacy.json";
}

std::optional<PrivacySettings> PrivacySettings::Load(const std::filesystem::path& file, std::string* error) {
    auto fail = [&](const std::string& why) -> std::optional<PrivacySettings> {
        // The caller may pass null when it does not need the reason.
        if (error) *error = file.string() + ": " + why;
        return std::nullopt;
    };
    const LocalFile::ReadResult body = LocalFile::Read(file, LocalFile::kSmallFileLimit);
    if (!body.ok()) return fail("cannot read the file: " + body.error);
    // With exceptions turned off, bad text yields a discarded value, which the next line tests.
    nlohmann::json doc = nlohmann::json::parse(body.bytes, nullptr, false);
    if (doc.is_discarded()) return fail("not valid JSON");
    if (!doc.is_object()) return fail("expected a JSON object");
    PrivacySettings s;
    for (auto [key, field] :
         {std::pair{"privacy_policy_url", &s.privacyPolicyUrl}, std::pair{"terms_url", &s.termsUrl}}) {
        auto it = doc.find(key);
        // An absent key is not an error; the field keeps its default, and PrivacyControl fills in
        // empty addresses.
        if (it == doc.end()) continue;
        if (!it->is_string()) return fail(std::string("\"") + key + "\" must be a string");
        *field = it->get<std::string>();
    }
    for (auto [key, field] : {std::pair{"admob_test_devices", &s.admobTestDevices},
                              std::pair{"facebook_test_devices", &s.facebookTestDevices}}) {
        auto it = doc.find(key);
        if (it == doc.end()) continue;
        if (!it->is_array()) return fail(std::string("\"") + key + "\" must be a list of strings");
        for (const auto& id : *it) {
            // One wrong entry refuses the whole file: ["a", 5] fails at 5, and the "a" already
            // stored is dropped with s.
            if (!id.is_string()) return fail(std::string("\"") + key + "\" must be a list of strings");
            field->push_back(id.get<std::string>());
        }
    }
    return s;
}

}  // namespace VelomarkAds
