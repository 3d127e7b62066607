/*
 * Runs the recommendation ad source against a fixture that replaces the network state, the
 * installed-app query, the store launcher and the helper's hooks with recorders. Tests fill the
 * fixture's config with apps, mark or really load their pictures into the cache, then check
 * readiness, the custom ad hand-over, or the full-screen panel from show to tap or close. Picture
 * loading spans frames, so such tests tick the engine until a result arrives and then often a few
 * frames more to catch a second one. The last tests build the panel directly and check how
 * configured picture paths become addresses.
 */
#include "adsdk/recommend/RecommendAd.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "adsdk/api/AdStateListener.h"
#include "adsdk/config/AdHelperHooks.h"
#include "adsdk/recommend/RecommendFullPanel.h"
#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Image.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/Screen.h"
#include "engine/services/Application.h"
#include "engine/services/Resources.h"
#include "engine/services/WebRequest.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "platform/android/TestAndroidPlugin.h"

namespace {

using namespace VelomarkAds;
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Bean = AdConfig::RecommendBean;

// One event as the logEvent hook received it. The defaulted equality compares all three strings,
// so a test can check an event in one expectation.
struct Logged {
    std::string category, action, label;
    bool operator==(const Logged&) const = default;
};

// A running configuration with apps whose pictures are packaged PNG files (the packaged-assets
// folder is a temporary one), the helper's hooks recording what the source asks of the helper,
// and a test Android plug-in.
class RecommendAdTest : public ::testing::Test {
protected:
    // The engine is reset before anything else is set, and the ad source is fetched last, once the
    // hooks, config and listener it works with are in place.
    void SetUp() override {
        Engine::ResetForTests();
        Debug::SetConsoleEnabled(false);
        Resources::ClearPrefabs();
        root = fs::temp_directory_path() / ("recommend-test-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "pictures");
        Application::SetStreamingAssetsPath(root.string());
        Application::SetPersistentDataPath((root / "data").string());
        Application::SetInternetReachability(NetworkReachability::ReachableViaLocalAreaNetwork);
        Application::SetUrlLauncher([this](const std::string& url) {
            opened.push_back(url);
            return true;
        });
        auto plugin = std::make_unique<TestAndroidPlugin>();
        // The raw pointer has to be taken before the move, because the unique_ptr is null
        // afterwards.
        android = plugin.get();
        AndroidPlugin::Set(std::move(plugin));
        Screen::SetSize(1080, 1920);
        Time::SetTimeScale(1.0f);

        config.mRecommendCtrl->exe = 1;
        config.mRecommendCtrl->showRandom = 0;
        AdHelperHooks& hooks = AdHelperHooks::Current();
        hooks = {};
        // Hands out the address of the fixture's own config, so a test can edit or even reassign
        // it between calls and the next lookup sees the new values.
        hooks.runningConfig = [this]() -> const AdConfig* { return &config; };
        hooks.logEvent = [this](const std::string& c, const std::string& a, const std::string& l) {
            logged.push_back({c, a, l});
        };
        hooks.callbackShowFull = [this](bool shown) { showFull.push_back(shown); };
        hooks.isBannerShowing = [this] { return bannerShowing; };
        // The banner hooks both flip the flag and count the calls, so tests can tell a banner that
        // was hidden and brought back from one that was never touched.
        hooks.hideBanner = [this] { bannerShowing = false, ++bannerHides; };
        hooks.showBanner = [this] { bannerShowing = true, ++bannerShows; };

        listener = std::make_shared<AdStateListener>();
        listener->OnAdOpen += [this](const AdStateListener&, const AdEventArgs& e) { opens.push_back(e.mId); };
        listener->OnAdClick += [this](const AdStateListener&, const AdEventArgs& e) {
            clicks.emplace_back(e.mAdType.mValue, e.mId);
        };
        ad = RecommendAd::Get();
        ad->mAdStateListener = listener;
    }
    // The hooks and the URL launcher hold lambdas that capture this fixture, which gtest destroys
    // after each test, so they must be cleared here. The time scale goes back to 1 because a test
    // that ends with the panel open would leave time stopped for the next one.
    void TearDown() override {
        Engine::ResetForTests();
        AdHelperHooks::Current() = {};
        AndroidPlugin::Set(nullptr);
        Application::SetInternetReachability(std::nullopt);
        Application::SetUrlLauncher({});
        Resources::ClearPrefabs();
        Time::SetTimeScale(1.0f);
        Application::SetStreamingAssetsPath("");
        fs::remove_all(root);
    }

    // Writes a uniform picture of four bytes per pixel, so the default 4 by 4 takes 64 bytes, and
    // returns its path relative to the assets folder. The check is an EXPECT because gtest's fatal
    // ASSERT macros work only in functions returning void.
    std::string Picture(const std::string& name, int w = 4, int h = 4) {
        const fs::path file = root / "pictures" / name;
        EXPECT_TRUE(::Image(w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w * h * 4), 180)).EncodePng(file));
        return "pictures/" + name;  // a packaged asset (downloads take only http and https)
    }
    // An app with its three pictures; in both lists unless said otherwise.
    std::shared_ptr<Bean> App(const std::string& id, bool full = true, bool custom = true) {
        auto bean = std::make_shared<Bean>();
        bean->appId = "com.velomark." + id;
        bean->title = id + " title";
        bean->subTitle = id + " subtitle";
        // The full picture is 9 by 16 while the others are 4 by 4, so a test can tell by the width
        // that it did not get the full picture.
        bean->fullPic = Picture(id + "_full.png", 9, 16);
        bean->icon = Picture(id + "_icon.png");
        bean->customPic = Picture(id + "_custom.png");
        bean->linkUrl = "market://details?id=" + bean->appId;
        // Both lists share the same object, so an isInstall flag or a texture set through one list
        // is also seen through the other.
        if (full) config.mRecommendDictionary[RecommendType::Full].push_back(bean);
        if (custom) config.mRecommendDictionary[RecommendType::Custom].push_back(bean);
        return bean;
    }
    // Fills in only the cache records; "cached" is not a file these tests create. That is enough
    // for the readiness checks, but a test that goes on to show the app still depends on the
    // source pictures being on disk.
    void MarkCached(const Bean& bean) {
        for (const std::string* url : {&bean.fullPic, &bean.icon, &bean.customPic}) ad->mCacheImg[*url] = "cached";
    }
    // Frames until `done`; real time is capped only against a hang (a loaded machine may be slow).
    void RunUntil(const std::function<bool()>& done) {
        // Reaching the limit ends the loop without a failure, so callers must check the awaited
        // condition themselves afterwards.
        const auto limit = std::chrono::steady_clock::now() + 60s;
        while (!done() && std::chrono::steady_clock::now() < limit) {
            WebRequest::WaitForFinished(20ms);
            Engine::Tick(1.0 / 60);
        }
    }
    // A fixed number of frames, mainly for showing that nothing more happens: a late answer or an
    // extra download gets its chance to turn up before the test checks.
    void RunFrames(int frames) {
        for (int i = 0; i < frames; ++i) {
            WebRequest::WaitForFinished(5ms);
            Engine::Tick(1.0 / 60);
        }
    }
    // Null both when no panel is open and when the current object lacks the panel component.
    RecommendFullPanel* Panel() const {
        GameObject* go = ad->CurrentPanel();
        return go ? go->GetComponent<RecommendFullPanel>() : nullptr;
    }
    // The path is relative to the given layout, so the same names work for portrait and landscape.
    // Gives null if nothing is found there.
    static UI::Button* ButtonAt(GameObject* layout, const char* path) {
        Transform* t = layout->transform()->Find(path);
        return t ? t->gameObject()->GetComponent<UI::Button>() : nullptr;
    }

    fs::path root;
    AdConfig config;
    // Not owned: the plug-in belongs to AndroidPlugin from SetUp on, and this pointer must not be
    // used once TearDown has replaced it.
    TestAndroidPlugin* android = nullptr;
    RecommendAd* ad = nullptr;
    std::shared_ptr<AdStateListener> listener;
    std::vector<Logged> logged;
    std::vector<bool> showFull;
    std::vector<std::string> opened, opens;
    std::vector<std::pair<int, std::string>> clicks;
    // Plays the part of the helper's banner state: the ad source reads it through isBannerShowing
    // and changes it through the hide and show hooks.
    bool bannerShowing = false;
    int bannerHides = 0, bannerShows = 0;
};

TEST_F(RecommendAdTest, ReadyOnlyWhenSwitchedOnReachableNotInstalledAndCached) {
    // After the first row, each row breaks a single condition. The last two columns are the
    // expected answers: a missing icon or full picture blocks only the full ad, a missing custom
    // picture only the custom one, while the switch, the network and an installed app block both.
    struct Case {
        const char* name;
        int exe;
        bool reachable, installed, cachedFull, cachedIcon, cachedCustom;
        bool full, custom;
    } cases[] = {
        {"all there", 1, true, false, true, true, true, true, true},
        {"switched off", 0, true, false, true, true, true, false, false},
        {"no network", 1, false, false, true, true, true, false, false},
        {"installed", 1, true, true, true, true, true, false, false},
        {"icon missing", 1, true, false, true, false, true, false, true},
        {"full picture missing", 1, true, false, false, true, true, false, true},
        {"custom picture missing", 1, true, false, true, true, false, true, false},
    };
    auto bean = App("colordrop");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        config.mRecommendCtrl->exe = c.exe;
        Application::SetInternetReachability(c.reachable ? NetworkReachability::ReachableViaCarrierDataNetwork
                                                         : NetworkReachability::NotReachable);
        // A check that finds the app installed records it on the app for good. Without this reset
        // the rows after "installed" would fail, for example "icon missing", which expects the
        // custom ad to be ready.
        bean->isInstall = false;
        android->installed[bean->appId] = c.installed;
        ad->mCacheImg.clear();
        if (c.cachedFull) ad->mCacheImg[bean->fullPic] = "x";
        if (c.cachedIcon) ad->mCacheImg[bean->icon] = "x";
        if (c.cachedCustom) ad->mCacheImg[bean->customPic] = "x";
        EXPECT_EQ(ad->IsFullAdLoaded(), c.full);
        EXPECT_EQ(ad->IsCustomLoaded(), c.custom);
    }
}

// Covers two states: first no list at all, then an empty one, which operator[] inserts for the
// full type while the custom type stays absent. The silence of ShowFullAd here differs from a list
// whose apps are not eligible, which is answered with false.
TEST_F(RecommendAdTest, MissingOrEmptyListsAreNeverReady) {
    EXPECT_FALSE(ad->IsFullAdLoaded());
    config.mRecommendDictionary[RecommendType::Full];  // present but empty
    EXPECT_FALSE(ad->IsFullAdLoaded());
    EXPECT_FALSE(ad->IsCustomLoaded());
    ad->ShowFullAd("主_游戏结束");
    EXPECT_TRUE(showFull.empty());  // switched off or no list: no answer at all
}

// The first positive query sets isInstall, and later checks go by that flag, so the plug-in's
// changed answer no longer matters.
TEST_F(RecommendAdTest, AnAppInstalledWhileRunningIsSkippedFromItsNextCheckOnForGood) {
    auto bean = App("colordrop");
    MarkCached(*bean);
    EXPECT_TRUE(ad->IsFullAdLoaded());
    android->installed[bean->appId] = true;
    EXPECT_FALSE(ad->IsFullAdLoaded());
    android->installed[bean->appId] = false;  // uninstalled again: still never advertised
    EXPECT_FALSE(ad->IsFullAdLoaded());
    EXPECT_TRUE(bean->isInstall);
}

TEST_F(RecommendAdTest, ChecksStopAtTheFirstReadyApp) {
    auto first = App("first");
    auto second = App("second");
    MarkCached(*first);
    MarkCached(*second);
    EXPECT_TRUE(ad->IsFullAdLoaded());
    // One entry shows that the second app was not looked up at all: the scan ends as soon as an
    // app passes, which keeps the platform queries down.
    EXPECT_EQ(android->launchQueries, std::vector<std::string>{first->appId});
}

// The flag must stay false as well, since setting it on a failed query would retire the app for
// the rest of the run.
TEST_F(RecommendAdTest, AFailingInstalledQueryCountsAsNotInstalled) {
    auto bean = App("colordrop");
    MarkCached(*bean);
    android->failure = "binder died";
    EXPECT_TRUE(ad->IsFullAdLoaded());
    EXPECT_FALSE(bean->isInstall);
}

TEST_F(RecommendAdTest, LoadRoutinesCacheMissingPicturesAndSkipInstalledApps) {
    auto wanted = App("wanted");
    auto installed = App("installed");
    // Set directly on the app instead of through the plug-in, as if an earlier check had already
    // found it installed.
    installed->isInstall = true;
    ad->StartCoroutine(ad->LoadNewFullAd());
    ad->StartCoroutine(ad->LoadNewCustom());
    // Three is one app's full picture, icon and custom picture; loading the installed app too
    // would bring the count to six. The extra frames below give such a fourth entry time to
    // appear.
    RunUntil([&] { return ad->mCacheImg.size() == 3; });
    RunFrames(3);
    EXPECT_EQ(ad->mCacheImg.size(), 3u);
    for (const std::string* url : {&wanted->fullPic, &wanted->icon, &wanted->customPic}) {
        ASSERT_EQ(ad->mCacheImg.count(*url), 1u) << *url;
        // After a real load the cached value is the path of a file on disk, unlike the placeholder
        // that MarkCached stores.
        EXPECT_TRUE(fs::exists(ad->mCacheImg[*url])) << "cache file of " << *url;
    }
    EXPECT_TRUE(ad->IsFullAdLoaded());
    EXPECT_TRUE(ad->IsCustomLoaded());
    // The load routine fetched into the cache only: nothing decoded on the app yet.
    EXPECT_TRUE(wanted->textures.empty());
}

TEST_F(RecommendAdTest, LoadRoutinesDoNothingWhileSwitchedOff) {
    App("colordrop");
    config.mRecommendCtrl->exe = 0;
    ad->StartCoroutine(ad->LoadNewFullAd());
    ad->StartCoroutine(ad->LoadNewCustom());
    // The routines are started all the same; the frames give them time to fetch something if they
    // ignored the switch.
    RunFrames(10);
    EXPECT_TRUE(ad->mCacheImg.empty());
}

TEST_F(RecommendAdTest, ShowRandomPicksFirstOrTheBiasedShuffleSecond) {
    for (int showRandom : {0, 1}) {
        SCOPED_TRACE(showRandom);
        // Empties the lists from the previous pass, which would otherwise hold four apps instead
        // of two. The object itself stays in place, so the pointer given out by the runningConfig
        // hook remains valid.
        config = AdConfig();
        config.mRecommendCtrl->exe = 1;
        config.mRecommendCtrl->showRandom = showRandom;
        auto first = App("first");
        auto second = App("second");
        MarkCached(*first);
        MarkCached(*second);
        // Repeated to show that the choice is stable: with two apps, showRandom 0 gives the first
        // each time and 1 gives the second each time.
        for (int round = 0; round < 3; ++round) {
            std::shared_ptr<Bean> got;
            bool called = false;
            ad->ShowCustomAd("右上角", [&](std::shared_ptr<Bean> b) { called = true, got = b; });
            RunUntil([&] { return called; });
            ASSERT_TRUE(got);
            EXPECT_EQ(got->appId, showRandom == 1 ? second->appId : first->appId);
        }
    }
}

TEST_F(RecommendAdTest, ShowCustomAdHandsOverThePictureAndLogsTheImpression) {
    auto bean = App("colordrop", false, true);
    ad->StartCoroutine(ad->LoadNewCustom());
    RunUntil([&] { return ad->IsCustomLoaded(); });
    std::shared_ptr<Bean> got;
    ad->ShowCustomAd("右上角", [&](std::shared_ptr<Bean> b) { got = b; });
    RunUntil([&] { return got != nullptr; });
    // The callback receives the very object from the list, not a copy, with the decoded picture
    // already attached to it.
    ASSERT_EQ(got, bean);
    ASSERT_TRUE(bean->textures.count(RecommendImgType::Custom));
    EXPECT_EQ(bean->textures[RecommendImgType::Custom]->width(), 4);
    EXPECT_EQ(logged.back(), (Logged{"ADSDK_广告位_显示", "RECOMMEND_UNITY_右上角", bean->appId}));
}

// Three outcomes: no network calls back at once with null, the switch turned off never calls back,
// and no eligible app again calls back at once with null. Both null answers are checked without
// running a frame, so they must come from within the call itself.
TEST_F(RecommendAdTest, ShowCustomAdWithoutNetworkAnswersNothingAndSwitchedOffNotAtAll) {
    auto bean = App("colordrop");
    MarkCached(*bean);
    int calls = 0;
    // Starts non-null so that the null handed over by the first call is a visible change.
    std::shared_ptr<Bean> got = bean;
    Application::SetInternetReachability(NetworkReachability::NotReachable);
    ad->ShowCustomAd("右上角", [&](std::shared_ptr<Bean> b) { ++calls, got = b; });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(got, nullptr);

    Application::SetInternetReachability(NetworkReachability::ReachableViaLocalAreaNetwork);
    config.mRecommendCtrl->exe = 0;
    ad->ShowCustomAd("右上角", [&](std::shared_ptr<Bean>) { ++calls; });
    RunFrames(5);
    EXPECT_EQ(calls, 1);

    config.mRecommendCtrl->exe = 1;
    ad->mCacheImg.clear();  // nothing eligible
    ad->ShowCustomAd("右上角", [&](std::shared_ptr<Bean> b) { ++calls, got = b; });
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(got, nullptr);
}

TEST_F(RecommendAdTest, ClickCustomAdLogsOpensTheStoreAndReports) {
    auto bean = App("colordrop");
    ad->ClickCustomAd("右上角", *bean);
    EXPECT_EQ(logged.back(), (Logged{"ADSDK_广告位_点击", "RECOMMEND_UNITY_右上角", bean->appId}));
    ASSERT_EQ(opened.size(), 1u);
    // The app's linkUrl uses the market scheme, yet what reaches the launcher is the store's web
    // page for the same package id.
    EXPECT_EQ(opened[0], "https://play.google.com/store/apps/details?id=" + bean->appId);
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0], std::make_pair(AdType::TypeRecommendUnity, bean->appId));
}

TEST_F(RecommendAdTest, ShowFullAdAnswersFalseWithoutNetworkOrReadyApp) {
    auto bean = App("colordrop");
    Application::SetInternetReachability(NetworkReachability::NotReachable);
    ad->ShowFullAd("主_游戏结束");
    Application::SetInternetReachability(NetworkReachability::ReachableViaLocalAreaNetwork);
    ad->ShowFullAd("主_游戏结束");  // not cached: nothing eligible
    // No frame has run since the calls, so both refusals are given synchronously, one per call,
    // and no panel is created.
    EXPECT_EQ(showFull, (std::vector<bool>{false, false}));
    EXPECT_EQ(ad->CurrentPanel(), nullptr);
}

TEST_F(RecommendAdTest, FullAdShowsThePanelOncePausesTimeAndATapRestoresEverything) {
    auto bean = App("colordrop");
    MarkCached(*bean);
    bannerShowing = true;
    ad->ShowFullAd("主_游戏结束");
    RunUntil([&] { return !showFull.empty(); });
    // Frames past the first answer, so that a second callback would show up as another entry in
    // showFull.
    RunFrames(5);
    EXPECT_EQ(showFull, std::vector<bool>{true});
    ASSERT_NE(Panel(), nullptr);
    EXPECT_EQ(Time::timeScale(), 0.0f);
    EXPECT_EQ(bannerHides, 1);
    EXPECT_FALSE(bannerShowing);
    EXPECT_EQ(ad->CurrentPanel()->transform()->position().z, 1.0f);
    EXPECT_EQ(logged.back(), (Logged{"ADSDK_广告位_显示", "RECOMMEND_FULL_主_游戏结束", bean->appId}));
    EXPECT_EQ(opens, std::vector<std::string>{bean->appId});
    // The pictures went onto the panel and left the app's textures.
    EXPECT_TRUE(bean->textures.empty());

    // The screen is 1080 by 1920, so portrait is the active layout. Its DetailImage is the button
    // that counts as a click on the ad.
    UI::Button* detail = ButtonAt(Panel()->portrait, "DetailImage");
    ASSERT_NE(detail, nullptr);
    detail->onClick.Invoke();
    RunFrames(1);
    EXPECT_EQ(ad->CurrentPanel(), nullptr);
    EXPECT_EQ(Time::timeScale(), 1.0f);
    // The click event carries no placement, whereas the impression above has it appended to
    // RECOMMEND_FULL.
    EXPECT_EQ(logged.back(), (Logged{"ADSDK_广告位_点击", "RECOMMEND_FULL", bean->appId}));
    EXPECT_EQ(clicks, (std::vector<std::pair<int, std::string>>{{AdType::TypeRecommendFull, bean->appId}}));
    // The banner returns because showing the ad had hidden it; the next test covers the case where
    // there was none.
    EXPECT_EQ(bannerShows, 1);
    EXPECT_TRUE(bannerShowing);
    EXPECT_EQ(opened, std::vector<std::string>{"https://play.google.com/store/apps/details?id=" + bean->appId});
    EXPECT_EQ(showFull, std::vector<bool>{true});  // the close answers nothing more
}

TEST_F(RecommendAdTest, ClosingThePanelRestoresTimeWithoutAClickOrABannerThatWasNotThere) {
    auto bean = App("colordrop");
    MarkCached(*bean);
    Time::SetTimeScale(0.5f);
    ad->ShowFullAd("副_关卡开始");
    RunUntil([&] { return Panel() != nullptr; });
    ASSERT_NE(Panel(), nullptr);
    // Taken after the panel is up, so the impression is already included and any later growth
    // would be a click event.
    const std::size_t loggedBefore = logged.size();
    ButtonAt(Panel()->portrait, "CloseButton")->onClick.Invoke();
    RunFrames(1);
    EXPECT_EQ(ad->CurrentPanel(), nullptr);
    EXPECT_EQ(Time::timeScale(), 1.0f);  // back to 1, whatever it was before
    EXPECT_EQ(logged.size(), loggedBefore);
    EXPECT_TRUE(clicks.empty());
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(bannerShows, 0);
}

// Readiness passes on the cache records alone, so the failure comes only when the pictures are
// read. It must then answer false a single time, leave no panel behind and keep time running.
TEST_F(RecommendAdTest, AFullAdWhosePicturesCannotBeReadAnswersFalseOnce) {
    auto bean = App("colordrop");
    MarkCached(*bean);  // recorded as cached, but neither the cache nor the source file exists
    fs::remove_all(root / "pictures");
    ad->ShowFullAd("主_游戏结束");
    RunUntil([&] { return !showFull.empty(); });
    RunFrames(10);
    EXPECT_EQ(showFull, std::vector<bool>{false});
    EXPECT_EQ(ad->CurrentPanel(), nullptr);
    EXPECT_EQ(Time::timeScale(), 1.0f);
}

TEST_F(RecommendAdTest, PanelLayoutFollowsTheScreenShape) {
    struct Case {
        int w, h;
        // Landscape needs a width greater than the height, so the square 1000 by 1000 screen falls
        // to portrait.
        bool landscape;
    } cases[] = {{1080, 1920, false}, {1920, 1080, true}, {1000, 1000, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        Screen::SetSize(c.w, c.h);
        auto bean = std::make_shared<Bean>();
        bean->title = "Color Drop";
        bean->subTitle = "Pour, mix and match colours";
        // Pixel data is four bytes per pixel: 2 by 2 needs 16 bytes and the 1 by 1 icon needs 4.
        bean->textures[RecommendImgType::Full] = std::make_shared<::Image>(2, 2, std::vector<std::uint8_t>(16, 9));
        bean->textures[RecommendImgType::Icon] = std::make_shared<::Image>(1, 1, std::vector<std::uint8_t>(4, 7));
        // Built without a parent and without the ad source. The local root hides the fixture's
        // folder path of the same name within this loop.
        GameObject* root = RecommendFullPanel::Build(nullptr);
        auto* panel = root->GetComponent<RecommendFullPanel>();
        panel->SetData(bean, nullptr);
        GameObject* active = c.landscape ? panel->landScape : panel->portrait;
        GameObject* inactive = c.landscape ? panel->portrait : panel->landScape;
        EXPECT_TRUE(active->activeSelf());
        EXPECT_FALSE(inactive->activeSelf());
        Transform* detail = active->transform()->Find("DetailImage");
        ASSERT_NE(detail, nullptr);
        EXPECT_TRUE(detail->gameObject()->GetComponent<UI::Image>()->sprite);
        EXPECT_TRUE(detail->Find("AdIcon")->gameObject()->GetComponent<UI::Image>()->sprite);
        EXPECT_EQ(detail->Find("AdTitle")->gameObject()->GetComponent<UI::Text>()->text, "Color Drop");
        EXPECT_EQ(detail->Find("AdSubtitle")->gameObject()->GetComponent<UI::Text>()->text,
                  "Pour, mix and match colours");
        // The other layout was left alone.
        EXPECT_FALSE(inactive->transform()->Find("DetailImage")->gameObject()->GetComponent<UI::Image>()->sprite);
        // SetData takes the pictures off the app once the sprites are made, so a later show has to
        // load them again.
        EXPECT_TRUE(bean->textures.empty());
        Object::Destroy(root);
        // A frame after the destroy request lets the panel go before the next screen shape builds
        // its own.
        RunFrames(1);
    }
}

// SetData is not called, so the buttons have neither an app nor a close action; pressing them must
// open nothing and not crash.
TEST_F(RecommendAdTest, PanelButtonsWithoutAnAppOrActionAreHarmless) {
    GameObject* root = RecommendFullPanel::Build(nullptr);
    auto* panel = root->GetComponent<RecommendFullPanel>();
    ButtonAt(panel->portrait, "DetailImage")->onClick.Invoke();
    ButtonAt(panel->portrait, "CloseButton")->onClick.Invoke();
    EXPECT_TRUE(opened.empty());
}

// Web addresses pass through unchanged, with the scheme matched regardless of case, and other
// schemes give an empty string. A relative path is put under the assets folder, but an absolute
// one, or one that climbs out, gives an empty string: "VelomarkAds/../../secret.png" enters one
// folder and goes up two, ending beside the assets folder. This test does not use the fixture, so
// it sets and clears the assets path itself.
TEST(RecommendAdAddress, PackagedPathsBecomeFileAddressesInsideTheAssets) {
    Application::SetStreamingAssetsPath("/opt/sinkhole/assets");
    const std::tuple<std::string, std::string> cases[] = {
        {"https://cdn.velomark.com/a/full.png", "https://cdn.velomark.com/a/full.png"},
        {"HTTP://cdn.velomark.com/a/full.png", "HTTP://cdn.velomark.com/a/full.png"},
        // Downloads are web addresses only: nothing local is copied into the picture cache.
        {"file:///etc/passwd", ""},
        {"FILE:///etc/passwd", ""},
        {"ftp://cdn.velomark.com/a/full.png", ""},
        {"jar:file:///app.apk!/assets/x.png", ""},
        {"VelomarkAds/Promo/colordrop_full.png", "file:///opt/sinkhole/assets/VelomarkAds/Promo/colordrop_full.png"},
        {"../../etc/passwd", ""},
        {"VelomarkAds/../../secret.png", ""},
        {"/etc/passwd", ""},
        {"", ""},
    };
    for (const auto& [configured, expected] : cases) {
        EXPECT_EQ(RecommendAd::PictureAddress(configured), expected) << configured;
    }
    Application::SetStreamingAssetsPath("");
}

}  // namespace
