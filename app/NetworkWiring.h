#pragma once

#include <filesystem>
#include <string>

#include "adsdk/config/ServiceSettings.h"

struct AppOptions;

// The network services of the app: the configuration server and country lookup of the refresh
// worker, the remote-config document and the push spool. Addresses come from
// assets/settings/services.json; --config-server, --country-service and --remote-config override
// single values and --push-messages switches push messages on. Nothing here needs the backend to
// be up: a service that cannot be reached only fails its own requests and the game plays on.
//
// The effective settings: the file (missing or bad file: a message on stderr and empty values,
// so nothing is asked for), then each non-empty override. A relative ca_file is taken from the
// packaged-assets folder.
VelomarkAds::ServiceSettings ResolveServiceSettings(const std::filesystem::path& settingsFile,
                                                    const AppOptions& options);

// Applies `settings` (WorkerTask::Settings(), the default CA file of web requests, the remote-config
// source) and, only when settings.pushMessages is on, starts the push spool backend on
// dataDir/push with FireCloudMsg subscribed. The spool stops in an engine shutdown hook. Call once, on the main thread,
// before AdAppHelper::Init.
void WireNetworkServices(const VelomarkAds::ServiceSettings& settings, const std::filesystem::path& dataDir);

// Both of the above with the shipped settings file: what the app's start-up calls.
void WireNetworkServices(const AppOptions& options);

// Stops the push spool (also done by the shutdown hook); for tests that wire more than once.
void StopNetworkServices();

// True while the push spool backend runs (push messages switched on and wired).
bool PushMessagesRunning();
