/*
 * Turns a JSON settings file into an AdTestSettings value, or into one line of text that says why
 * it could not. Load reads the file, parses it without exceptions and checks each known key, and
 * the first problem found ends up in a single string. An empty string at the end is what decides
 * between returning the settings and returning null, so a half-filled value never reaches the
 * caller.
 */
#include "adsdk/testpanel/AdTestSettings.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "engine/core/LocalFile.h"
#include "engine/services/Application.h"

namespace VelomarkAds {

std::filesystem::path AdTestSettings::DefaultFile() {
    return std::filesystem::path(Application::streamingAssetsPath()) / "settings" / "adtest.json";
}

std::optional<AdTestSettings> AdTestSettings::Load(const std::filesystem::path& file, std::string* error) {
    std::string why;
    AdTestSettings settings;
    const LocalFile::ReadResult body = LocalFile::Read(file, LocalFile::kSmallFileLimit);
    // With exceptions turned off, malformed text yields a discarded value, which is_object()
    // rejects below. Parsing before the read status is checked is therefore harmless, and the read
    // error still takes precedence in the message.
    const nlohmann::json doc = nlohmann::json::parse(body.bytes, nullptr, false);
    if (!body.ok()) {
        why = "cannot read the file: " + body.error;
    } else if (!doc.is_object()) {
        why = "expected a JSON object";
    } else {
        // Does nothing once a problem has been recorded, so the message names the first bad key
        // and later calls cannot overwrite it.
        const auto text = [&](const char* key, std::string& out) {
            if (!why.empty() || !doc.contains(key)) return;
            if (doc[key].is_string()) out = doc[key].get<std::string>();
            else why = std::string("\"") + key + "\" must be a string";
        };
        text("terms_url", settings.termsUrl);
        text("privacy_url", settings.privacyUrl);
        if (why.empty() && doc.contains("test_devices")) {
            const nlohmann::json& ids = doc["test_devices"];
            const auto isDeviceId = [](const nlohmann::json& id) {
                if (!id.is_string()) return false;
                const std::string& s = id.get_ref<const std::string&>();
                // The lambda takes unsigned char because isxdigit is undefined for negative char
                // values.
                return s.size() == 32 &&
                       std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isxdigit(c); });
            };
            // The whole list is checked before an id is copied. An empty list passes and adds
            // nothing.
            if (!ids.is_array() || !std::all_of(ids.begin(), ids.end(), isDeviceId))
                why = "\"test_devices\" must be a list of ids of 32 hexadecimal digits";
            else
                for (const auto& id : ids) settings.testDevices.push_back(id.get<std::string>());
        }
    }
    if (why.empty()) return settings;
    if (error) *error = file.string() + ": " + why;
    return std::nullopt;
}

}  // namespace VelomarkAds
