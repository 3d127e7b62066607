#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/Chaos.h"

// The command line of the sinkhole executable. One field per option; add new ones here and in
// ParseAppOptions (one line each).
struct AppOptions {
    bool headless = false;              // --headless: no window; also when no display is found
    bool autoplay = false;              // --autoplay: a simulated player (scripts/run.sh passes it)
    std::string dataDir;                // --data-dir: prefs, caches, analytics files
    std::optional<std::uint32_t> seed;  // --seed: the global random state
    std::int64_t frames = -1;           // --frames: stop after this many frames (< 0: no limit)
    double maxSeconds = -1.0;           // --max-seconds: stop after this much game time (< 0: no limit)
    std::string configServer;           // --config-server: base address of the ad configuration server
    std::string countryService;         // --country-service: IP-to-country address
    std::string remoteConfig;           // --remote-config: remote-config document address
    bool pushMessages = false;          // --push-messages: receive push messages (also push_messages in services.json)
    int levels = -1;                    // --levels: with --autoplay, stop after this many completed levels
    int startLevel = 0;                 // --start-level: stored as the current level before the run (0: keep)
    std::string screenshot;             // --screenshot: PNG of the last frame (offscreen when headless)
    std::string scene;                  // --scene: the first scene by name (e.g. adtest); empty: the start-up scene
    int windowWidth = 540;              // --window WxH: window / screenshot size in pixels
    int windowHeight = 960;
    std::optional<bool> shadows;  // --shadows on|off: stored as the setting "shadows"
    std::optional<int> msaa;      // --msaa 0|2|4|8: stored as the setting "msaa"
    ChaosOptions chaos;           // --chaos-*: faults for soak runs (off by default)
    // Backends (AppWiring.cpp).
    bool offline = false;          // --offline: the device reports no network
    std::string startFrom;         // --start-from: what the Android plug-in reports as the start source
    std::string externalStorage;   // --external-storage: folder standing for the shared storage (marker files)
    std::string adsProfile;        // --ads-profile: sandbox ad network profile (empty: AdsProfilePath's default)
    std::string clock;             // --clock system|virtual (empty: virtual when headless, system when windowed)
    std::string revive = "first";  // --revive never|always|first: the autoplay player's answer to the revive offer
    double obstacleAfter =
        -1.0;  // --obstacle-after: with --autoplay, one deliberate obstacle per attempt after this many seconds of play
    double quitAfter = -1.0;  // --quit-after: with --autoplay, press back and confirm quit after this many game seconds
    bool frameProfile = false;    // --frame-profile: print where the frames' time went, by layer, at the end
    double configRefresh = -1.0;  // --config-refresh: look for a new ad configuration this often (game s; < 0: hourly)
    std::string adsLedger;        // --ads-ledger: the sandbox ad network's ledger file (soak runs)
};

// $XDG_DATA_HOME/sinkhole, else ~/.local/share/sinkhole (./sinkhole-data without a home).
std::string DefaultDataDir();

// The sandbox ad network profile: --ads-profile as given (a relative path is taken from the working
// folder), else ads/sandbox_profile.json in the packaged-assets folder, wherever the game runs from.
std::string AdsProfilePath(const AppOptions& options);

// Parses argv into `options`. Returns an exit status when the program should end now (0 after
// --help, 2 after a bad command line, with the message printed), std::nullopt to go on.
std::optional<int> ParseAppOptions(int argc, char** argv, AppOptions& options);
