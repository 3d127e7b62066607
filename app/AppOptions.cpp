/*
 * Turns the command line into an AppOptions value that the rest of the start-up reads, and
 * supplies the default paths some options fall back on. Each option is bound to a field or to a
 * small callback. During the parse CLI11 runs the checks first and stores a value only if they
 * pass, so the fields keep their preset values for options that were not given. Those presets,
 * such as negative limits, empty strings and empty optionals, are how later code tells "not asked
 * for" from a real choice. Bad input surfaces as a CLI11 exception, which becomes an exit status
 * here.
 */
#include "app/AppOptions.h"

#include <charconv>
#include <cstdlib>
#include <exception>
#include <limits>
#include <string>

#include <CLI/CLI.hpp>

#include "engine/services/Application.h"

std::string AdsProfilePath(const AppOptions& options) {
    if (!options.adsProfile.empty()) return options.adsProfile;
    return Application::streamingAssetsPath() + "/ads/sandbox_profile.json";
}

std::string DefaultDataDir() {
    // A variable that is set but empty counts as missing. Without the *xdg test it would give
    // "/sinkhole", a folder at the file system's root.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/sinkhole";
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/sinkhole";
    return "sinkhole-data";
}

namespace {
// A validator with a message that says what to write instead.
CLI::Validator NonNegative(const char* what) {
    // CLI11 takes an empty string from a validator as acceptance and any other string as the error
    // text. The lambda keeps only the pointer `what`, so callers must pass text that outlives the
    // parse, such as a literal.
    return CLI::Validator(
        [what](std::string& value) -> std::string {
            try {
                std::size_t used = 0;
                double v = std::stod(value, &used);
                // std::stod stops at the first character it cannot use, so "12abc" yields 12 with
                // used = 2 of 5 and is refused here. NaN fails v >= 0.0 as well. Text with no
                // number, or one too large for a double, throws and reaches the same message.
                if (used == value.size() && v >= 0.0) return {};
            } catch (const std::exception&) {
            }
            return std::string("expected ") + what + " (0 or more), got '" + value + "'";
        },
        "");
}

// A whole number from `min` to `max`, checked before CLI11 converts it, so the message says what
// is allowed instead of CLI11's "not in range" with the largest double written out.
CLI::Validator WholeNumber(long long min, long long max = std::numeric_limits<int>::max()) {
    // The default upper bound is the largest int, which fits the int fields this guards, so an
    // accepted value cannot overflow when CLI11 converts it afterwards.
    return CLI::Validator(
        [min, max](std::string& value) -> std::string {
            long long v = 0;
            const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), v);
            // from_chars reports overflow through `error` and trailing text through `end`, so both
            // must be checked. With min = 1, "0" is whole but too small and gets the "at least"
            // message, while "5x" and "3000000000" get the range message.
            const bool whole = error == std::errc{} && end == value.data() + value.size();
            if (whole && v >= min && v <= max) return {};
            if (whole && v < min) return "must be at least " + std::to_string(min) + ", got '" + value + "'";
            return "expected a whole number from " + std::to_string(min) + " to " + std::to_string(max) + ", got '" +
                   value + "'";
        },
        "");
}

// "WxH" with each side 64..8192 (what the window backend accepts).
bool ParseWindowSize(const std::string& text, int& width, int& height) {
    std::size_t x = text.find('x');
    if (x == std::string::npos) return false;
    try {
        std::size_t usedW = 0, usedH = 0;
        int w = std::stoi(text.substr(0, x), &usedW);
        int h = std::stoi(text.substr(x + 1), &usedH);
        // Both halves must be consumed completely. For "540x960", x is 3, usedW is 3 and usedH is
        // 7 - 3 - 1 = 3, so it passes; "540x960px" leaves 3 against 5 and fails.
        if (usedW != x || usedH != text.size() - x - 1 || w < 64 || h < 64 || w > 8192 || h > 8192) return false;
        // Written only after every test has passed, so a refused text leaves the caller's size
        // untouched.
        width = w;
        height = h;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}
}  // namespace

std::optional<int> ParseAppOptions(int argc, char** argv, AppOptions& options) {
    CLI::App cli{"Sinkhole: steer a hole, swallow the playground."};
    // Must come before --data-dir is registered, because capture_default_str copies the field's
    // value at that moment into the help text.
    options.dataDir = DefaultDataDir();
    cli.add_flag("--headless", options.headless, "Run without a window (automatic when no display is found)");
    cli.add_flag("--autoplay", options.autoplay, "Let a simulated player play");
    cli.add_option("--data-dir", options.dataDir, "Folder for preferences, caches and analytics files")
        ->capture_default_str()
        ->check(CLI::Validator(
            [](std::string& value) -> std::string {
                return value.empty() ? "must name a folder (an empty name would scatter the files)" : "";
            },
            ""));
    cli.add_option("--seed", options.seed, "Seed of the game's random numbers");
    // Checks run only on values that were typed, so the preset -1 (no limit) stays valid although
    // a typed negative number is refused.
    cli.add_option("--frames", options.frames, "Stop after this many frames")
        ->check(NonNegative("a whole number of frames"));
    cli.add_option("--max-seconds", options.maxSeconds, "Stop after this many seconds of game time")
        ->check(NonNegative("a number of seconds"));
    cli.add_option("--levels", options.levels, "With --autoplay: stop after this many completed levels")
        ->check(WholeNumber(1));
    // Starts at 1 because RunApp reads 0, the preset, as "keep the stored level".
    cli.add_option("--start-level", options.startLevel, "Store this level number as the current level first")
        ->check(WholeNumber(1));
    cli.add_option("--screenshot", options.screenshot, "Write the last frame to this PNG file (use with --frames)");
    cli.add_option("--scene", options.scene,
                   "Start in this scene instead of the start-up one: privacy, game or adtest (the ad test screen)");
    cli.add_option_function<std::string>(
        "--window",
        [&options](const std::string& v) {
            // One option fills two fields, hence the callback. The ValidationError thrown here is
            // a ParseError, so the catch around the parse reports it like any other bad value.
            if (!ParseWindowSize(v, options.windowWidth, options.windowHeight))
                throw CLI::ValidationError("--window", "expected WxH with each side 64..8192, got '" + v + "'");
        },
        "Window (and screenshot) size in pixels, e.g. 1080x1920");
    cli.add_option_function<std::string>(
           "--shadows", [&options](const std::string& v) { options.shadows = v == "on"; },
           "Soft shadows on or off (kept for later runs)")
        ->check(CLI::IsMember({"on", "off"}));
    cli.add_option(
           "--msaa", options.msaa,
           "Multisampling samples per pixel, 0 for none: edges smoothed by a filter instead (kept for later runs)")
        ->check(CLI::IsMember({0, 2, 4, 8}));
    cli.add_option("--config-server", options.configServer,
                   "Ad configuration server base address (overrides assets/settings/services.json)");
    cli.add_option("--country-service", options.countryService,
                   "IP-to-country service address (overrides services.json)");
    cli.add_option("--remote-config", options.remoteConfig, "Remote-config document address (overrides services.json)");
    cli.add_flag("--push-messages", options.pushMessages,
                 "Receive push messages from the spool folder DATA/push (off unless this or services.json asks)");
    cli.add_flag("--offline", options.offline, "The device reports no network connection");
    cli.add_option("--start-from", options.startFrom, "Start source the Android plug-in reports (e.g. notification)");
    cli.add_option("--external-storage", options.externalStorage,
                   "Folder standing for the shared external storage (developer marker files); default DATA/external");
    cli.add_option("--ads-profile", options.adsProfile,
                   "Sandbox ad network profile (JSON; default: ads/sandbox_profile.json in the assets folder)");
    // No default is captured, since the choice depends on the run: WireClock sees the empty string
    // and picks virtual for headless or offscreen runs, system otherwise.
    cli.add_option("--clock", options.clock,
                   "Wall clock: system or virtual (default: virtual headless, system windowed)")
        ->check(CLI::IsMember({"system", "virtual"}));
    cli.add_option("--revive", options.revive, "With --autoplay: take the revive offer never, always or first")
        ->check(CLI::IsMember({"never", "always", "first"}))
        ->capture_default_str();
    cli.add_option("--obstacle-after", options.obstacleAfter,
                   "With --autoplay: absorb one obstacle per attempt after this many seconds of play (revive flows)")
        ->check(NonNegative("a number of seconds"));
    cli.add_option("--quit-after", options.quitAfter,
                   "With --autoplay: press back and confirm quitting after this many seconds of game time")
        ->check(NonNegative("a number of seconds"));
    cli.add_flag("--frame-profile", options.frameProfile,
                 "Print the frames' time by layer (physics step, game, ad layer, UI, autoplay, engine) at the end");
    cli.add_option("--config-refresh", options.configRefresh,
                   "Ask the configuration server again once the stored answer is this many seconds old, "
                   "looking this often (default: hourly, looking every 300 s)")
        ->check(CLI::PositiveNumber);
    cli.add_option("--ads-ledger", options.adsLedger,
                   "Append the sandbox ad network's own record of loads, showings, paid events and faults "
                   "(JSON lines) to this file");
    // Has to precede the parse, which rejects options it does not know yet.
    AddChaosOptions(cli, options.chaos);
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        int status = cli.exit(e);  // prints the help, or the error with a hint
        // CLI11 has its own code for each kind of error, 105 for a failed validation for example.
        // They are all folded into 2, the status RunApp also returns for an unusable data folder
        // or an unknown scene, while --help arrives here as an exception with status 0.
        return status == 0 ? 0 : 2;
    }
    return std::nullopt;
}
