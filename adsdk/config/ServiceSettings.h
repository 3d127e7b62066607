#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace VelomarkAds {

// Addresses of the network services, from assets/settings/services.json:
//   {"config_server": "https://...", "country_service": "http://...",
//    "remote_config": "https://...", "ca_file": "", "push_messages": false}
// config_server is the base address the "/config?..." query is appended to; ca_file (a PEM
// file, relative paths from the assets folder) replaces the system's trusted certificates for
// https when set. push_messages (default false) switches the push-message service on: nothing
// in the game needs it, so it stays off unless asked for. The command line overrides single
// values (--config-server, --push-messages and so on).
struct ServiceSettings {
    std::string configServer;
    std::string countryService;
    std::string remoteConfig;
    std::string caFile;
    bool pushMessages = false;

    // Missing keys stay empty. nullopt with *error set when the file is unreadable or not such
    // an object (a wrong type is an error, so a typo is not silently ignored).
    static std::optional<ServiceSettings> Load(const std::filesystem::path& file, std::string* error = nullptr);
};

}  // namespace VelomarkAds
