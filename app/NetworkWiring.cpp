/*
 * Merges a settings file with command-line overrides into one settings value, then spreads it over
 * the refresh worker's endpoints, the web requests' default CA file and the remote-config source.
 * The AppOptions overload resolves first, applies second and sets the refresh timing last. Wiring,
 * stopping and the running query share one static owner of the push backend, and wiring stops any
 * previous backend before it may start another.
 */
#include "app/NetworkWiring.h"

#include <cstdio>
#include <memory>

#include "adsdk/cloud/FireCloudMsg.h"
#include "adsdk/config/WorkerTask.h"
#include "app/AppOptions.h"
#include "engine/core/Engine.h"
#include "engine/services/Application.h"
#include "engine/services/WebRequest.h"
#include "platform/push/PushMessaging.h"
#include "platform/remoteconfig/RemoteConfig.h"

namespace fs = std::filesystem;

namespace {

// The running spool backend; main thread only (start-up and shutdown).
std::unique_ptr<Push::SpoolBackend>& Spool() {
    // Null means that push is not running; PushMessagesRunning tests exactly this.
    static std::unique_ptr<Push::SpoolBackend> spool;
    return spool;
}

// An empty option counts as not given, so an override can replace a value from the file but not
// blank it.
void Override(std::string& value, const std::string& option) {
    if (!option.empty()) value = option;
}

}  // namespace

VelomarkAds::ServiceSettings ResolveServiceSettings(const fs::path& settingsFile, const AppOptions& options) {
    VelomarkAds::ServiceSettings settings;
    std::string error;
    if (auto loaded = VelomarkAds::ServiceSettings::Load(settingsFile, &error)) {
        settings = *loaded;
    } else {
        std::fprintf(stderr, "sinkhole: network services: %s; using the command line only\n", error.c_str());
    }
    Override(settings.configServer, options.configServer);
    Override(settings.countryService, options.countryService);
    Override(settings.remoteConfig, options.remoteConfig);
    // One-way: the option can switch push on, but leaving it out keeps a true from the file.
    if (options.pushMessages) settings.pushMessages = true;
    // Empty must stay empty: joined to the assets folder it would become a non-empty path and
    // later be applied as a CA file.
    if (!settings.caFile.empty() && fs::path(settings.caFile).is_relative()) {
        settings.caFile = (fs::path(Application::streamingAssetsPath()) / settings.caFile).string();
    }
    return settings;
}

void WireNetworkServices(const VelomarkAds::ServiceSettings& settings, const fs::path& dataDir) {
    VelomarkAds::WorkerTask::Endpoints& endpoints = VelomarkAds::WorkerTask::Settings();
    endpoints.configServer = settings.configServer;
    endpoints.countryService = settings.countryService;
    endpoints.caFile = settings.caFile;
    if (!settings.caFile.empty()) {
        // A missing file is only reported; the path is still applied and start-up goes on.
        if (!fs::is_regular_file(settings.caFile)) {
            std::fprintf(stderr, "sinkhole: network services: CA file %s not found; https requests will fail\n",
                         settings.caFile.c_str());
        }
        WebRequest::SetDefaultCaFile(settings.caFile);
    }
    RemoteConfig::RemoteConfigSdk& remote = RemoteConfig::RemoteConfigSdk::DefaultInstance();
    remote.SetSourceUrl(settings.remoteConfig);
    if (!settings.caFile.empty()) remote.SetCaFile(settings.caFile);

    // Runs even when push is off in the new settings, so wiring again can also end an earlier
    // backend.
    StopNetworkServices();
    const std::string spoolFolder = (dataDir / "push").string();
    if (settings.pushMessages) {
        VelomarkAds::FireCloudMsg::Instance().InitializeCloudMsg();
        Spool() = std::make_unique<Push::SpoolBackend>(dataDir / "push");
        Spool()->Start();
        Engine::AddShutdownHook([] { StopNetworkServices(); });  // idempotent, so a second wiring is harmless
    }
    std::printf("sinkhole: network: config server %s, country %s, remote config %s, push spool %s\n",
                settings.configServer.empty() ? "(none)" : settings.configServer.c_str(),
                settings.countryService.empty() ? "(none)" : settings.countryService.c_str(),
                settings.remoteConfig.empty() ? "(none)" : settings.remoteConfig.c_str(),
                settings.pushMessages ? spoolFolder.c_str() : "(off)");
    std::fflush(stdout);
}

void WireNetworkServices(const AppOptions& options) {
    const fs::path file = fs::path(Application::streamingAssetsPath()) / "settings" / "services.json";
    WireNetworkServices(ResolveServiceSettings(file, options), Application::persistentDataPath());
    VelomarkAds::WorkerTask::Endpoints& endpoints = VelomarkAds::WorkerTask::Settings();
    // One option drives both limits in their own units: 2.5 gives an interval of 2.5 seconds and a
    // minimum age of 2500 milliseconds. Zero or less puts the built-in values back, so an earlier
    // wiring's choice does not linger.
    if (options.configRefresh > 0.0) {
        endpoints.checkIntervalSeconds = static_cast<float>(options.configRefresh);
        endpoints.minUpdateAgeMills = static_cast<std::int64_t>(options.configRefresh * 1000.0);
    } else {
        endpoints.checkIntervalSeconds = VelomarkAds::WorkerTask::kCheckIntervalSeconds;
        endpoints.minUpdateAgeMills = VelomarkAds::WorkerTask::kMinUpdateAgeMills;
    }
}

// Stops the backend while it still exists, then frees it. With none running both steps do nothing,
// so the shutdown hook may follow an explicit call.
void StopNetworkServices() {
    if (Spool()) Spool()->Stop();
    Spool().reset();
}

bool PushMessagesRunning() { return Spool() != nullptr; }
