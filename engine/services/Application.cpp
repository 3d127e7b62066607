/*
 * Answers questions about the running application (identity, platform, language, network, folders)
 * and opens addresses outside it. What can be set lives in one State behind one mutex. Language
 * and reachability return an override when one is set and are otherwise looked up on each call,
 * while the two folder paths are worked out on first request and remembered. OpenURL passes an
 * address through ResolveOpenURL, and only that result goes on to the launcher or the host. The
 * mutex is not recursive, so host calls, the launcher and folder creation run after it is
 * released.
 */
#include "engine/services/Application.h"

#include <array>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "engine/core/Debug.h"
#include "engine/services/ApplicationHost.h"

#ifndef SINKHOLE_VERSION_NAME
// Used only when the build defines no value of its own, as are the two fallbacks below.
#define SINKHOLE_VERSION_NAME "1.0.0"
#endif
#ifndef SINKHOLE_VERSION_CODE
#define SINKHOLE_VERSION_CODE 1
#endif
#ifndef SINKHOLE_DEFAULT_ASSETS_DIR
// FindAssets returns this as its last resort, without checking that the folder exists.
#define SINKHOLE_DEFAULT_ASSETS_DIR ""
#endif

namespace fs = std::filesystem;

namespace {

// The mutex guards every other field. An empty optional, path or launcher means that nothing has
// been set or worked out, and the reader falls back to its own lookup.
struct State {
    std::mutex mutex;
    std::string identifier = "com.velomark.sinkhole";
    std::string versionName = SINKHOLE_VERSION_NAME;
    int versionCode = SINKHOLE_VERSION_CODE;
    RuntimePlatform platform = RuntimePlatform::LinuxPlayer;
    std::optional<SystemLanguage> language;
    std::optional<NetworkReachability> reachability;
    std::string persistentDataPath;   // empty: not chosen yet
    std::string streamingAssetsPath;  // empty: not found yet
    Application::UrlLauncher launcher;
};

// Built on the first call, which C++ makes thread-safe, so it also works during static
// initialisation elsewhere. Callers take the mutex themselves.
State& S() {
    static State state;
    return state;
}

std::string Lower(std::string_view text) {
    std::string out(text);
    // The cast matters: std::tolower is undefined for negative values, which a plain char can hold
    // for non-ASCII bytes.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// An unset variable and an empty one look the same to callers. The view points into the
// environment's own storage, so copy it before keeping it.
std::string_view Env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::string_view(value) : std::string_view();
}

void EnsureFolder(const std::string& path) {
    std::error_code ec;
    // A folder that already exists is not an error here. A real failure is only logged, and
    // callers still hand out the path.
    fs::create_directories(path, ec);
    if (ec) Debug::LogError("Application: cannot create data folder " + path + ": " + ec.message());
}

std::string DefaultPersistentDataPath() {
    const std::string_view xdg = Env("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored and HOME is tried next. With HOME=/home/me the result is
    // /home/me/.local/share/sinkhole.
    if (!xdg.empty() && xdg.front() == '/') return (fs::path(xdg) / "sinkhole").string();
    const std::string_view home = Env("HOME");
    if (!home.empty()) return (fs::path(home) / ".local" / "share" / "sinkhole").string();
    return (fs::current_path() / "sinkhole-data").string();
}

bool IsFolder(const fs::path& path) {
    // The error_code overload makes a missing or unreadable path count as "no folder" instead of
    // throwing.
    std::error_code ec;
    return fs::is_directory(path, ec);
}

std::string FindAssets() {
    const std::string_view env = Env("SINKHOLE_ASSETS");
    // An explicit setting wins and is returned as it stands, even if no such folder exists.
    if (!env.empty()) return std::string(env);
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        fs::path dir = exe.parent_path();
        // Looks beside the executable and then in up to four parents. For /opt/game/bin/app it
        // tries assets in /opt/game/bin, /opt/game, /opt and /, and the first hit wins.
        for (int up = 0; up <= 4 && !dir.empty(); ++up, dir = dir.parent_path()) {
            if (IsFolder(dir / "assets")) return (dir / "assets").string();
            // The parent of the root is the root itself, so without this the same folder would be
            // tested again until the count ran out.
            if (dir == dir.root_path()) break;
        }
    }
    const fs::path cwd = fs::current_path(ec);
    if (!ec && IsFolder(cwd / "assets")) return (cwd / "assets").string();
    return SINKHOLE_DEFAULT_ASSETS_DIR;
}

}  // namespace

std::string_view RuntimePlatformName(RuntimePlatform platform) {
    switch (platform) {
        case RuntimePlatform::LinuxPlayer: return "LinuxPlayer";
        case RuntimePlatform::WindowsPlayer: return "WindowsPlayer";
        case RuntimePlatform::OSXPlayer: return "OSXPlayer";
        case RuntimePlatform::Android: return "Android";
        case RuntimePlatform::IPhonePlayer: return "IPhonePlayer";
        case RuntimePlatform::WebGLPlayer: return "WebGLPlayer";
    }
    // Reached only for a value outside the listed enumerators. With no default case, compilers can
    // warn when a new platform lacks a name.
    return "Unknown";
}

std::string_view SystemLanguageName(SystemLanguage language) {
    // Indexed by the enum's numeric value, so the order must match the declaration of
    // SystemLanguage, and a language added there needs its name at the same position.
    static constexpr std::array<std::string_view, 43> kNames{
        "Afrikaans",  "Arabic",   "Basque",  "Belarusian",    "Bulgarian",  "Catalan",           "Chinese",
        "Czech",      "Danish",   "Dutch",   "English",       "Estonian",   "Faroese",           "Finnish",
        "French",     "German",   "Greek",   "Hebrew",        "Hungarian",  "Icelandic",         "Indonesian",
        "Italian",    "Japanese", "Korean",  "Latvian",       "Lithuanian", "Norwegian",         "Polish",
        "Portuguese", "Romanian", "Russian", "SerboCroatian", "Slovak",     "Slovenian",         "Spanish",
        "Swedish",    "Thai",     "Turkish", "Ukrainian",     "Vietnamese", "ChineseSimplified", "ChineseTraditional",
        "Unknown"};
    const auto index = static_cast<std::size_t>(language);
    // A negative value turns into a huge index in the cast above, so it ends up as "Unknown" too.
    return index < kNames.size() ? kNames[index] : "Unknown";
}

std::string Application::identifier() {
    std::lock_guard lock(S().mutex);
    // Returned as a copy made under the lock, so a later SetIdentifier cannot change the string a
    // caller holds.
    return S().identifier;
}
void Application::SetIdentifier(std::string id) {
    std::lock_guard lock(S().mutex);
    S().identifier = std::move(id);
}
std::string Application::version() {
    std::lock_guard lock(S().mutex);
    return S().versionName;
}
int Application::versionCode() {
    std::lock_guard lock(S().mutex);
    return S().versionCode;
}
void Application::SetVersion(std::string name, int code) {
    std::lock_guard lock(S().mutex);
    S().versionName = std::move(name);
    S().versionCode = code;
}

RuntimePlatform Application::platform() {
    std::lock_guard lock(S().mutex);
    return S().platform;
}
void Application::SetPlatform(RuntimePlatform platform) {
    std::lock_guard lock(S().mutex);
    S().platform = platform;
}

// Reduces a locale to a lower-case language and the rest after the first separator: "pt_BR.UTF-8"
// loses its codeset, splits into "pt" and "br", and gives Portuguese.
SystemLanguage Application::LanguageFromLocale(std::string_view locale) {
    // language[_territory][.codeset][@modifier], or BCP 47 style with hyphens (zh-Hant-TW).
    locale = locale.substr(0, locale.find_first_of(".@"));
    // Tested after the codeset is cut, so "C.UTF-8" counts as English as well.
    if (locale == "C" || locale == "POSIX") return SystemLanguage::English;
    const std::size_t cut = locale.find_first_of("_-");
    const std::string language = Lower(locale.substr(0, cut));
    const std::string rest = cut == std::string_view::npos ? "" : Lower(locale.substr(cut + 1));

    struct Row {
        std::string_view code;
        SystemLanguage language;
    };
    // Codes must be lower case, since they are compared with the lowered language. Several codes
    // may share one language, such as "iw" beside "he" or "nb" and "nn" beside "no".
    static constexpr Row kRows[] = {
        {"af", SystemLanguage::Afrikaans},     {"ar", SystemLanguage::Arabic},
        {"eu", SystemLanguage::Basque},        {"be", SystemLanguage::Belarusian},
        {"bg", SystemLanguage::Bulgarian},     {"ca", SystemLanguage::Catalan},
        {"cs", SystemLanguage::Czech},         {"da", SystemLanguage::Danish},
        {"nl", SystemLanguage::Dutch},         {"en", SystemLanguage::English},
        {"et", SystemLanguage::Estonian},      {"fo", SystemLanguage::Faroese},
        {"fi", SystemLanguage::Finnish},       {"fr", SystemLanguage::French},
        {"de", SystemLanguage::German},        {"el", SystemLanguage::Greek},
        {"he", SystemLanguage::Hebrew},        {"iw", SystemLanguage::Hebrew},
        {"hu", SystemLanguage::Hungarian},     {"is", SystemLanguage::Icelandic},
        {"id", SystemLanguage::Indonesian},    {"in", SystemLanguage::Indonesian},
        {"it", SystemLanguage::Italian},       {"ja", SystemLanguage::Japanese},
        {"ko", SystemLanguage::Korean},        {"lv", SystemLanguage::Latvian},
        {"lt", SystemLanguage::Lithuanian},    {"no", SystemLanguage::Norwegian},
        {"nb", SystemLanguage::Norwegian},     {"nn", SystemLanguage::Norwegian},
        {"pl", SystemLanguage::Polish},        {"pt", SystemLanguage::Portuguese},
        {"ro", SystemLanguage::Romanian},      {"ru", SystemLanguage::Russian},
        {"sr", SystemLanguage::SerboCroatian}, {"hr", SystemLanguage::SerboCroatian},
        {"bs", SystemLanguage::SerboCroatian}, {"sh", SystemLanguage::SerboCroatian},
        {"sk", SystemLanguage::Slovak},        {"sl", SystemLanguage::Slovenian},
        {"es", SystemLanguage::Spanish},       {"sv", SystemLanguage::Swedish},
        {"th", SystemLanguage::Thai},          {"tr", SystemLanguage::Turkish},
        {"uk", SystemLanguage::Ukrainian},     {"vi", SystemLanguage::Vietnamese},
    };
    // Chinese is settled before the table because its result also depends on the script or
    // territory.
    if (language == "zh") {
        // Script beats territory: zh-Hant-CN is traditional, zh-Hans-TW simplified.
        if (rest.starts_with("hant")) return SystemLanguage::ChineseTraditional;
        if (rest.starts_with("hans")) return SystemLanguage::ChineseSimplified;
        // Compared whole, unlike the script, which a territory may follow as in "hant-tw".
        if (rest == "tw" || rest == "hk" || rest == "mo") return SystemLanguage::ChineseTraditional;
        if (rest.empty()) return SystemLanguage::Chinese;
        // Any other territory lands here, so zh_CN and zh_SG are both simplified.
        return SystemLanguage::ChineseSimplified;
    }
    for (const Row& row : kRows) {
        if (row.code == language) return row.language;
    }
    return SystemLanguage::Unknown;
}

SystemLanguage Application::systemLanguage() {
    {
        std::lock_guard lock(S().mutex);
        if (S().language) return *S().language;
    }
    // POSIX precedence: the first non-empty variable decides, even when its value maps to Unknown.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const std::string_view value = Env(name);
        if (!value.empty()) return LanguageFromLocale(value);
    }
    return SystemLanguage::Unknown;
}
void Application::SetSystemLanguage(std::optional<SystemLanguage> language) {
    std::lock_guard lock(S().mutex);
    // Passing nullopt removes the override, so the locale variables count again.
    S().language = language;
}

NetworkReachability Application::internetReachability() {
    {
        std::lock_guard lock(S().mutex);
        if (S().reachability) return *S().reachability;
    }
    // Asked afresh on each call and never stored, so the answer can follow the network.
    return application_host::Reachability();
}
void Application::SetInternetReachability(std::optional<NetworkReachability> value) {
    std::lock_guard lock(S().mutex);
    S().reachability = value;
}

std::string Application::persistentDataPath() {
    std::string path;
    {
        std::lock_guard lock(S().mutex);
        // Once a path is stored, later calls return it without touching the disk.
        if (!S().persistentDataPath.empty()) return S().persistentDataPath;
        S().persistentDataPath = DefaultPersistentDataPath();
        path = S().persistentDataPath;
    }
    EnsureFolder(path);
    return path;
}
void Application::SetPersistentDataPath(std::string path) {
    {
        std::lock_guard lock(S().mutex);
        // An empty path clears the choice, and the next persistentDataPath() picks the default
        // again.
        S().persistentDataPath = path;
    }
    if (!path.empty()) EnsureFolder(path);
}

std::string Application::streamingAssetsPath() {
    std::lock_guard lock(S().mutex);
    // The search runs with the mutex held, so FindAssets must not call Application methods that
    // lock. An empty result is not remembered as found, and the next call searches again.
    if (S().streamingAssetsPath.empty()) S().streamingAssetsPath = FindAssets();
    return S().streamingAssetsPath;
}
void Application::SetStreamingAssetsPath(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    std::lock_guard lock(S().mutex);
    S().streamingAssetsPath = std::move(path);
}

// Works as an allow-list: an address is returned only if its scheme is handled below, and nullopt
// means refused. Nothing is opened here.
std::optional<std::string> Application::ResolveOpenURL(std::string_view url) {
    for (const char c : url) {
        // Without the cast, UTF-8 bytes from 0x80 up could be negative and be refused as control
        // characters.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return std::nullopt;
    }
    const std::size_t colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    // Lowered for the comparison only; an accepted "HTTPS:" address is returned as it was written.
    const std::string scheme = Lower(url.substr(0, colon));
    const std::string_view rest = url.substr(colon + 1);
    if (scheme == "http" || scheme == "https") {
        // An address with a host: "//" and at least one character of it.
        if (!rest.starts_with("//") || rest.size() < 3 || rest[2] == '/') return std::nullopt;
        return std::string(url);
    }
    if (scheme == "mailto") {
        if (rest.empty()) return std::nullopt;
        return std::string(url);
    }
    if (scheme == "market") {
        // The store's own scheme has no handler on a desktop: open its web page instead.
        if (rest.starts_with("//details?")) {
            return "https://play.google.com/store/apps/details?" + std::string(rest.substr(10));
        }
        if (rest.starts_with("//search?")) {
            return "https://play.google.com/store/search?" + std::string(rest.substr(9));
        }
        return std::nullopt;
    }
    // Schemes not listed above, such as file, end here.
    return std::nullopt;
}

bool Application::OpenURL(std::string_view url) {
    // An empty address fails without a warning; other refusals are logged.
    if (url.empty()) return false;
    const std::optional<std::string> target = ResolveOpenURL(url);
    if (!target) {
        // The address itself may be hostile: show it escaped, never run it.
        std::string shown;
        // At most 200 bytes are shown, which bounds the length of the log entry.
        for (const char c : url.substr(0, 200)) {
            const auto b = static_cast<unsigned char>(c);
            if (b < 0x20 || b == 0x7f) {
                static constexpr char kHex[] = "0123456789ABCDEF";
                shown += "\\x";
                // High half first, then low: byte 0x1B gives 1 and 11, shown as \x1B. Escaping
                // keeps a newline from splitting the log entry.
                shown += kHex[b >> 4];
                shown += kHex[b & 15];
            } else {
                shown += c;
            }
        }
        Debug::LogWarning("Application.OpenURL: refused \"" + shown +
                          "\" (only http, https, mailto and market addresses are opened)");
        return false;
    }
    UrlLauncher launcher;
    {
        std::lock_guard lock(S().mutex);
        // Copied under the lock and called outside it, so the launcher may itself use Application,
        // and a concurrent SetUrlLauncher cannot replace it in mid-call.
        launcher = S().launcher;
    }
    return launcher ? launcher(*target) : application_host::OpenAddress(*target);
}

void Application::SetUrlLauncher(UrlLauncher launcher) {
    std::lock_guard lock(S().mutex);
    // An empty launcher hands opening back to application_host::OpenAddress.
    S().launcher = std::move(launcher);
}
