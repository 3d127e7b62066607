/*
 * Checks what the program learns about its surroundings: language, platform facts and folders, and
 * which links it may open. Application holds its settings for the whole process, so a test that
 * sets an override, a launcher or a path hands back an empty value before it ends. Environment
 * variables are changed through ScopedEnv, which puts them back at the end of its scope. Links go
 * to a launcher that only records them, so no browser starts.
 */
#include "engine/services/Application.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "engine/core/Debug.h"

namespace {

// Restores one environment variable when the test ends.
class ScopedEnv {
public:
    // A null value unsets the variable, while "" sets it to an empty text; the language test needs
    // both. The old value is copied into a string at once, because the pointer from getenv may not
    // survive the setenv that follows.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value != nullptr) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~ScopedEnv() {
        // No old value means that the variable did not exist, so it is removed again and not left
        // behind as an empty one.
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

private:
    // Only the pointer is kept, so the name must outlive this object; the callers pass string
    // literals.
    const char* name_;
    std::optional<std::string> old_;
};

}  // namespace

TEST(ApplicationLanguage, LocalesMapToLanguages) {
    struct Case {
        const char* locale;
        SystemLanguage language;
        const char* name;
    };
    // Encoding and "@" suffixes do not change the result, nor does letter case. A script outranks
    // the region: "zh-Hant-CN" is Traditional although "zh_CN" is Simplified, and "zh" alone stays
    // plain Chinese. The whole language code has to match, so "fil" is Unknown and is not cut down
    // to "fi", the code for Finnish. "C" and "POSIX" count as English, an empty locale as Unknown.
    const Case cases[] = {
        {"en_US.UTF-8", SystemLanguage::English, "English"},
        {"en_GB", SystemLanguage::English, "English"},
        {"C", SystemLanguage::English, "English"},
        {"POSIX", SystemLanguage::English, "English"},
        {"C.UTF-8", SystemLanguage::English, "English"},
        {"zh_CN.UTF-8", SystemLanguage::ChineseSimplified, "ChineseSimplified"},
        {"zh_SG", SystemLanguage::ChineseSimplified, "ChineseSimplified"},
        {"zh_TW.UTF-8", SystemLanguage::ChineseTraditional, "ChineseTraditional"},
        {"zh_HK", SystemLanguage::ChineseTraditional, "ChineseTraditional"},
        {"zh-Hant-CN", SystemLanguage::ChineseTraditional, "ChineseTraditional"},
        {"zh", SystemLanguage::Chinese, "Chinese"},
        {"pt_BR.UTF-8", SystemLanguage::Portuguese, "Portuguese"},
        {"de_DE@euro", SystemLanguage::German, "German"},
        {"nb_NO.UTF-8", SystemLanguage::Norwegian, "Norwegian"},
        {"sr_RS@latin", SystemLanguage::SerboCroatian, "SerboCroatian"},
        {"hr_HR", SystemLanguage::SerboCroatian, "SerboCroatian"},
        {"iw_IL", SystemLanguage::Hebrew, "Hebrew"},
        {"he_IL.UTF-8", SystemLanguage::Hebrew, "Hebrew"},
        {"hu_HU", SystemLanguage::Hungarian, "Hungarian"},
        {"fo_FO", SystemLanguage::Faroese, "Faroese"},
        {"vi_VN", SystemLanguage::Vietnamese, "Vietnamese"},
        {"EN_us", SystemLanguage::English, "English"},
        {"", SystemLanguage::Unknown, "Unknown"},
        {"tlh_KX", SystemLanguage::Unknown, "Unknown"},
        {"fil_PH", SystemLanguage::Unknown, "Unknown"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        EXPECT_EQ(Application::LanguageFromLocale(c.locale), c.language);
        EXPECT_EQ(SystemLanguageName(c.language), c.name);
    }
}

TEST(ApplicationLanguage, EnvironmentOrderAndOverride) {
    struct Case {
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        SystemLanguage expected;
    };
    // The first variable with text in it wins, in the order LC_ALL, LC_MESSAGES, LANG. In the
    // second row LC_ALL is set but empty, and is passed over in favour of the German LC_MESSAGES.
    const Case cases[] = {
        {"fr_FR.UTF-8", "de_DE.UTF-8", "ja_JP.UTF-8", SystemLanguage::French},
        {"", "de_DE.UTF-8", "ja_JP.UTF-8", SystemLanguage::German},
        {nullptr, nullptr, "ja_JP.UTF-8", SystemLanguage::Japanese},
        {nullptr, nullptr, nullptr, SystemLanguage::Unknown},
    };
    // An override would hide the environment, as the Korean check at the end shows, so it is
    // cleared first.
    Application::SetSystemLanguage(std::nullopt);
    for (const Case& c : cases) {
        ScopedEnv all("LC_ALL", c.lcAll);
        ScopedEnv messages("LC_MESSAGES", c.lcMessages);
        ScopedEnv lang("LANG", c.lang);
        // The variables are read anew for each row: a language remembered from the first one would
        // still be French in the second.
        EXPECT_EQ(Application::systemLanguage(), c.expected);
    }
    Application::SetSystemLanguage(SystemLanguage::Korean);
    EXPECT_EQ(Application::systemLanguage(), SystemLanguage::Korean);
    Application::SetSystemLanguage(std::nullopt);
}

TEST(ApplicationOpenURL, OnlyWebMailAndStoreAddressesAreHandedOver) {
    struct Case {
        const char* url;
        // What the launcher must receive, or nullopt where the address is refused.
        std::optional<std::string> launched;
    };
    const Case cases[] = {
        {"https://velomark.example/privacy.html", "https://velomark.example/privacy.html"},
        {"http://velomark.example/terms", "http://velomark.example/terms"},
        {"HTTPS://Velomark.example/", "HTTPS://Velomark.example/"},
        {"mailto:support@velomark.example", "mailto:support@velomark.example"},
        {"market://details?id=com.velomark.other&referrer=utm_source%3Dsinkhole",
         "https://play.google.com/store/apps/details?id=com.velomark.other&referrer=utm_source%3Dsinkhole"},
        {"market://search?q=velomark", "https://play.google.com/store/search?q=velomark"},
        {"market://launch?id=x", std::nullopt},
        {"file:///etc/passwd", std::nullopt},
        {"javascript:alert(1)", std::nullopt},
        {"data:text/html,<b>x</b>", std::nullopt},
        {"/usr/bin/xterm", std::nullopt},
        {"--help", std::nullopt},
        {"http:/no-host", std::nullopt},
        {"https://", std::nullopt},
        {"https:///path", std::nullopt},
        {"https://ok.example/\nsecond line", std::nullopt},
        {"mailto:", std::nullopt},
        {"smb://host/share", std::nullopt},
    };
    std::vector<std::string> launched;
    Application::SetUrlLauncher([&](const std::string& url) {
        launched.push_back(url);
        return true;
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        // The launcher captures this list by reference, so addresses from the row before must be
        // cleared.
        launched.clear();
        Debug::Capture log;
        const bool opened = Application::OpenURL(c.url);
        // The recorded list is checked only after this second call. Resolving must therefore not
        // launch anything, as ElementsAre accepts exactly one entry.
        EXPECT_EQ(Application::ResolveOpenURL(c.url), c.launched);
        if (c.launched) {
            EXPECT_TRUE(opened);
            EXPECT_THAT(launched, ::testing::ElementsAre(*c.launched));
        } else {
            EXPECT_FALSE(opened);
            EXPECT_TRUE(launched.empty());
            EXPECT_TRUE(log.Contains(Debug::Level::Warning, "refused"));
        }
    }
    launched.clear();
    // Kept out of the table because its refused rows also demand a warning in the log, which is
    // not asked for here.
    EXPECT_FALSE(Application::OpenURL(""));
    EXPECT_TRUE(launched.empty());

    // A launcher that cannot start reports failure.
    Application::SetUrlLauncher([](const std::string&) { return false; });
    EXPECT_FALSE(Application::OpenURL("https://velomark.example/"));
    // Removes the failing launcher so that later tests in this process do not inherit it.
    Application::SetUrlLauncher({});
}

TEST(ApplicationFacts, DefaultsAndSettings) {
    EXPECT_EQ(Application::identifier(), "com.velomark.sinkhole");
    EXPECT_FALSE(Application::version().empty());
    EXPECT_GE(Application::versionCode(), 1);
    EXPECT_EQ(Application::platform(), RuntimePlatform::LinuxPlayer);
    EXPECT_EQ(RuntimePlatformName(RuntimePlatform::Android), "Android");

    Application::SetInternetReachability(NetworkReachability::NotReachable);
    EXPECT_EQ(Application::internetReachability(), NetworkReachability::NotReachable);
    // An empty optional withdraws the forced value.
    Application::SetInternetReachability(std::nullopt);
}

TEST(ApplicationFacts, PersistentFolderFollowsXdgAndTheSetter) {
    // The process id keeps test runs going on at the same time out of each other's folders.
    const auto base = std::filesystem::temp_directory_path() / ("sinkhole-app-" + std::to_string(::getpid()));
    {
        ScopedEnv xdg("XDG_DATA_HOME", base.c_str());
        // An empty path withdraws any chosen folder, so the next query works it out from the
        // environment and creates it.
        Application::SetPersistentDataPath("");
        EXPECT_EQ(Application::persistentDataPath(), (base / "sinkhole").string());
        EXPECT_TRUE(std::filesystem::is_directory(base / "sinkhole"));
    }
    {
        // A relative XDG_DATA_HOME is ignored and the folder falls back to .local/share below
        // HOME, here base/.local/share/sinkhole.
        ScopedEnv xdg("XDG_DATA_HOME", "relative/ignored");
        ScopedEnv home("HOME", base.c_str());
        Application::SetPersistentDataPath("");
        EXPECT_EQ(Application::persistentDataPath(), (base / ".local/share/sinkhole").string());
    }
    Application::SetPersistentDataPath((base / "chosen").string());
    EXPECT_EQ(Application::persistentDataPath(), (base / "chosen").string());
    EXPECT_TRUE(std::filesystem::is_directory(base / "chosen"));
    // Withdrawn before the tree is deleted, so that no later test is given a path below base.
    Application::SetPersistentDataPath("");
    std::filesystem::remove_all(base);
}

TEST(ApplicationFacts, AssetsFolderFromSetterOrSearch) {
    Application::SetStreamingAssetsPath("/opt/sinkhole/assets/");
    // The trailing slash given to the setter is dropped.
    EXPECT_EQ(Application::streamingAssetsPath(), "/opt/sinkhole/assets");
    Application::SetStreamingAssetsPath("");
    {
        ScopedEnv env("SINKHOLE_ASSETS", "/srv/packaged");
        // With no folder set, the environment variable decides.
        EXPECT_EQ(Application::streamingAssetsPath(), "/srv/packaged");
    }
    Application::SetStreamingAssetsPath("");
}
