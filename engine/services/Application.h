#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

// The running platform, named as the common engine names it. The desktop build reports
// LinuxPlayer unless the app poses as another platform (SetPlatform), e.g. Android for the ad
// layer's platform-specific paths.
enum class RuntimePlatform {
    LinuxPlayer,
    WindowsPlayer,
    OSXPlayer,
    Android,
    IPhonePlayer,
    WebGLPlayer,
};

// The system language, one value per language the common engine tells apart.
enum class SystemLanguage {
    Afrikaans,
    Arabic,
    Basque,
    Belarusian,
    Bulgarian,
    Catalan,
    Chinese,
    Czech,
    Danish,
    Dutch,
    English,
    Estonian,
    Faroese,
    Finnish,
    French,
    German,
    Greek,
    Hebrew,
    Hungarian,
    Icelandic,
    Indonesian,
    Italian,
    Japanese,
    Korean,
    Latvian,
    Lithuanian,
    Norwegian,
    Polish,
    Portuguese,
    Romanian,
    Russian,
    SerboCroatian,
    Slovak,
    Slovenian,
    Spanish,
    Swedish,
    Thai,
    Turkish,
    Ukrainian,
    Vietnamese,
    ChineseSimplified,
    ChineseTraditional,
    Unknown,
};

enum class NetworkReachability {
    NotReachable,
    ReachableViaCarrierDataNetwork,
    ReachableViaLocalAreaNetwork,
};

// "LinuxPlayer", "Android", ...
std::string_view RuntimePlatformName(RuntimePlatform platform);
// The enum value's own name: "English", "ChineseTraditional", "SerboCroatian", "Unknown".
std::string_view SystemLanguageName(SystemLanguage language);

// Facts about the running application, and opening an address with the system.
// Every member may be called from any thread: the settings are guarded by one internal mutex
// and getters return copies. Setters are meant for start-up (command line, settings) and tests.
class Application {
public:
    // Package identifier; "com.velomark.sinkhole" unless set.
    static std::string identifier();
    static void SetIdentifier(std::string id);
    // Version name ("1.0.0") and code (1), from the build's project version unless set.
    static std::string version();
    static int versionCode();
    static void SetVersion(std::string name, int code);

    static RuntimePlatform platform();
    static void SetPlatform(RuntimePlatform platform);

    // From the locale: LC_ALL, then LC_MESSAGES, then LANG (the POSIX order), unless set.
    static SystemLanguage systemLanguage();
    static void SetSystemLanguage(std::optional<SystemLanguage> language);  // nullopt: locale
    // "zh_TW.UTF-8" -> ChineseTraditional; "C"/"POSIX" -> English; "" or unknown -> Unknown.
    static SystemLanguage LanguageFromLocale(std::string_view locale);

    // Desktop: LocalAreaNetwork when some non-loopback interface is up and has an address,
    // else NotReachable; a set override (the app's --offline) wins.
    static NetworkReachability internetReachability();
    static void SetInternetReachability(std::optional<NetworkReachability> value);

    // The writable per-user data folder: what SetPersistentDataPath gave (--data-dir), else
    // $XDG_DATA_HOME/sinkhole, else ~/.local/share/sinkhole. Created when first set or read.
    static std::string persistentDataPath();
    static void SetPersistentDataPath(std::string path);

    // The packaged-assets folder (the repository's assets/): the setter's value, else
    // $SINKHOLE_ASSETS, else assets/ beside the executable or up to four folders above it,
    // else ./assets, else the source tree's assets/ of this build. No trailing slash.
    static std::string streamingAssetsPath();
    static void SetStreamingAssetsPath(std::string path);  // "" returns to the search

    // Hands `url` to the system's opener (xdg-open, spawned without a shell). Only http,
    // https, mailto and market addresses are handed over; "market://details?id=X..." becomes
    // "https://play.google.com/store/apps/details?id=X...". Anything else (file:, javascript:,
    // a bare path, control characters) is refused with a log line. An empty url does nothing.
    // Returns whether the address was handed to the launcher and it accepted it.
    static bool OpenURL(std::string_view url);
    // The address OpenURL would launch, or nullopt when it refuses `url`.
    static std::optional<std::string> ResolveOpenURL(std::string_view url);

    // Receives the checked address; returns whether it could start the opener. Tests record
    // instead of spawning. An empty function restores the system launcher.
    using UrlLauncher = std::function<bool(const std::string& url)>;
    static void SetUrlLauncher(UrlLauncher launcher);
};
