/*
 * Reads the service addresses from a JSON file into a ServiceSettings. Load stops at the first
 * problem it meets, and its fail helper puts the file path in front of the reason, so the caller
 * gets either a filled object or nullopt with one message.
 */
#include "adsdk/config/ServiceSettings.h"
#include "engine/core/LocalFile.h"

#include <nlohmann/json.hpp>

namespace VelomarkAds {

std::optional<ServiceSettings> ServiceSettings::Load(const std::filesystem::path& file, std::string* error) {
    auto fail = [&](const std::string& why) -> std::optional<ServiceSettings> {
        if (error) *error = file.string() + ": " + why;
        return std::nullopt;
    };
    const LocalFile::ReadResult text = LocalFile::Read(file, LocalFile::kSmallFileLimit);
    if (!text.ok()) return fail("cannot read the file: " + text.error);
    // With exceptions switched off, the parser reports bad text through a discarded value, so that
    // test has to come before the type checks.
    nlohmann::json doc = nlohmann::json::parse(text.bytes, nullptr, false);
    if (doc.is_discarded()) return fail("not valid JSON");
    if (!doc.is_object()) return fail("expected a JSON object");
    ServiceSettings settings;
    struct Key {
        const char* name;
        std::string ServiceSettings::*field;
    };
    for (const Key& key :
         {Key{"config_server", &ServiceSettings::configServer},
          Key{"country_service", &ServiceSettings::countryService},
          Key{"remote_config", &ServiceSettings::remoteConfig}, Key{"ca_file", &ServiceSettings::caFile}}) {
        auto it = doc.find(key.name);
        // An explicit null counts as a missing key, so the field keeps its default.
        if (it == doc.end() || it->is_null()) continue;
        if (!it->is_string()) return fail(std::string("\"") + key.name + "\" must be a string");
        settings.*key.field = it->get<std::string>();
    }
    if (auto it = doc.find("push_messages"); it != doc.end() && !it->is_null()) {
        if (!it->is_boolean()) return fail("\"push_messages\" must be true or false");
        settings.pushMessages = it->get<bool>();
    }
    return settings;
}

}  // namespace VelomarkAds
