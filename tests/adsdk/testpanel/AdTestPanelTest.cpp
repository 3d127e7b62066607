#include <algorithm>
#include <cmath>
#include <limits>
#include <thread>

#include "tests/adsdk/testpanel/AdTestFixture.h"

#include "adsdk/api/PrefsUtil.h"
#include "adsdk/cloud/FireCloudMsg.h"
#include "engine/core/Object.h"
#include "engine/core/Time.h"
#include "engine/render/Texture.h"
#include "engine/ui/Image.h"
#include "platform/ads/AdPosition.h"
#include "platform/ads/MobileAds.h"
#include "platform/push/PushMessaging.h"

namespace AdTestTesting {
namespace {

class AdTestPanelTest : public AdTestFixture {
protected:
    bool Logged(const Debug::Capture& log, const std::string& line) const {
        const auto lines = log.lines();
        return std::any_of(lines.begin(), lines.end(), [&](const auto& l) { return l.text == line; });
    }
};

struct FormatRow {
    const char* row;   // the row's object below "Formats"
    const char* kind;  // the word in its buttons' names
    const char* name;  // the word in the load reports
    const char* showSuccess;
    const char* showFail;
};
const FormatRow kFormats[] = {
    {"InterstitialRow", "Interstitial", "Full", "Full Ad Show Success", "Full Ad Show Fail"},
    {"RewardedRow", "Rewarded", "Rewarded", "Rewarded Ad Get Success", "Rewarded Ad Get Fail"},
    {"RewardFullRow", "RewardFull", "RewardFull", "RewardFull Ad Get Success", "RewardFull Ad Get Fail"},
    {"AppOpenRow", "Open", "Open", "Open Ad Get Success", "Open Ad Get Fail"},
};
std::string ButtonPath(const FormatRow& f, const char* action) {
    return std::string("Formats/") + f.row + "/" + action + f.kind + "Button";
}

// Each full-screen format through its row: not loaded, load (no report), loaded, shown to the end.
TEST_F(AdTestPanelTest, EveryFullScreenFormatLoadsChecksAndShowsFromItsRow) {
    Open();
    Run(0.2);  // the SDK's initialisation report; the auto-load loop has not run yet
    for (const auto& f : kFormats) {
        SCOPED_TRACE(f.row);
        Tap(ButtonPath(f, "Check"));
        EXPECT_EQ(Status(), std::string(f.name) + " Ad Not Loaded");
        Tap(ButtonPath(f, "Load"));
        EXPECT_EQ(Status(), std::string(f.name) + " Ad Not Loaded") << "a load request reports nothing";
    }
    Run(0.3);
    for (const auto& f : kFormats) {
        SCOPED_TRACE(f.row);
        Tap(ButtonPath(f, "Check"));
        EXPECT_EQ(Status(), std::string(f.name) + " Ad Loaded");
        Debug::Capture log;
        Tap(ButtonPath(f, "Show"));
        EXPECT_TRUE(SandboxAds::Sandbox::ShowingFullScreenAd().has_value());
        Run(3.0);
        EXPECT_FALSE(SandboxAds::Sandbox::ShowingFullScreenAd().has_value());
        EXPECT_EQ(Status(), f.showSuccess);
        EXPECT_TRUE(Logged(log, std::string("AdTestPanel :") + f.showSuccess)) << "reports go to the debug log too";
    }
}

// With nothing to show every show button reports its failure; the rewarded video's one says
// "Not Ready" in the log and "Get Fail" on screen.
TEST_F(AdTestPanelTest, ShowsWithoutAnAdReportTheirFailure) {
    Open(Config("none"));
    Run(2.0);  // the auto-load loop asks; nothing fills
    for (const auto& f : kFormats) {
        SCOPED_TRACE(f.row);
        Tap(ButtonPath(f, "Check"));
        EXPECT_EQ(Status(), std::string(f.name) + " Ad Not Loaded");
        Debug::Capture log;
        Tap(ButtonPath(f, "Show"));
        Run(0.1);
        EXPECT_EQ(Status(), f.showFail);
        EXPECT_FALSE(SandboxAds::Sandbox::ShowingFullScreenAd().has_value());
        if (std::string(f.kind) == "Rewarded") {
            EXPECT_TRUE(Logged(log, "AdTestPanel :Rewarded Ad Not Ready"));
            EXPECT_FALSE(Logged(log, "AdTestPanel :Rewarded Ad Get Fail")) << "the screen's text is not logged";
        }
    }
}

// A viewer who closes early: the rewarded video's cancel is only logged, the rewarded
// interstitial's is a failure on screen.
TEST_F(AdTestPanelTest, ClosingARewardedAdEarlyCancels) {
    Open(Config("skip"));
    Run(1.5);
    Tap("Formats/RewardedRow/CheckRewardedButton");
    ASSERT_EQ(Status(), "Rewarded Ad Loaded");
    Debug::Capture log;
    Tap("Formats/RewardedRow/ShowRewardedButton");
    Run(1.5);
    EXPECT_FALSE(SandboxAds::Sandbox::ShowingFullScreenAd().has_value());
    EXPECT_TRUE(Logged(log, "AdTestPanel :Rewarded Ad Get Cancel"));
    EXPECT_EQ(Status(), "Rewarded Ad Loaded") << "a cancel leaves the status line alone";

    Tap("Formats/RewardFullRow/ShowRewardFullButton");
    Run(1.5);
    EXPECT_EQ(Status(), "RewardFull Ad Get Fail");
}

TEST_F(AdTestPanelTest, BannerButtonsLoadCheckShowAtBothPositionsAndHide) {
    Open();
    Run(0.2);
    Tap("Formats/BannerRow/CheckBannerButton");
    EXPECT_EQ(Status(), "Banner Ad Not Loaded");
    Tap("Formats/BannerRow/LoadBannerButton");
    Run(0.3);
    Tap("Formats/BannerRow/CheckBannerButton");
    EXPECT_EQ(Status(), "Banner Ad Loaded");

    auto positions = [this] {
        std::vector<SandboxAds::AdPosition> out;
        for (const auto& [handle, banner] : presenter->VisibleBanners()) out.push_back(banner.position);
        return out;
    };
    Debug::Capture log;
    Tap("Formats/ShowBannerRow/ShowBannerTopButton");
    EXPECT_EQ(positions(), std::vector{SandboxAds::AdPosition::TopRight});
    EXPECT_TRUE(Logged(log, "AdTestPanel :ShowBannerTop"));
    Tap("Formats/ShowBannerRow/ShowBannerBottomButton");
    EXPECT_EQ(positions(), std::vector{SandboxAds::AdPosition::Bottom});
    EXPECT_TRUE(Logged(log, "AdTestPanel :ShowBannerBottom"));
    Tap("Formats/BannerRow/HideBannerButton");
    EXPECT_TRUE(positions().empty());
    EXPECT_EQ(Status(), "Banner Ad Loaded") << "the banner's show and hide buttons report nothing";
}

// Before the SDK's first completed initialisation the tool refuses, and the screen says so;
// afterwards it opens and closes with nothing to report.
TEST_F(AdTestPanelTest, MediationTestOpensOnceTheSdkIsUpAndReportsARefusal) {
    Open();
    ASSERT_FALSE(SandboxAds::MobileAds::LastInitializationStatus().has_value());
    Tap("Formats/ToolsRow/MediationTestButton");
    Run(0.04);
    EXPECT_EQ(Status().rfind("Ad Inspector Error: Code: ", 0), 0u) << Status();

    Run(0.2);
    ASSERT_TRUE(SandboxAds::MobileAds::LastInitializationStatus().has_value());
    panel->statusText->text = "before";
    Tap("Formats/ToolsRow/MediationTestButton");
    Run(0.1);
    const auto journal = presenter->Journal();
    EXPECT_TRUE(std::any_of(journal.begin(), journal.end(),
                            [](const std::string& l) { return l.find("inspector") != std::string::npos; }));
    EXPECT_EQ(Status(), "before");
}

// The recommended-app source as a script: whether a custom app is ready, the app it delivers.
class ScriptedRecommend : public IRecommendPort {
public:
    struct State {
        bool customLoaded = false;
        AdConfig::RecommendBean deliver;
        std::vector<std::string> shows, clicks;
    };
    explicit ScriptedRecommend(std::shared_ptr<State> state) : s(std::move(state)) {}
    void SetAdStateListener(std::shared_ptr<AdStateListener>) override {}
    void LoadNewFullAd() override {}
    void LoadNewCustom() override {}
    bool IsFullAdLoaded() const override { return false; }
    bool IsCustomLoaded() const override { return s->customLoaded; }
    void ShowFullAd(const std::string&) override {}
    void ShowCustomAd(const std::string& pos, std::function<void(const AdConfig::RecommendBean&)> action) override {
        s->shows.push_back(pos);
        action(s->deliver);
    }
    void ClickCustomAd(const std::string& pos, const AdConfig::RecommendBean& bean) override {
        s->clicks.push_back(pos + ":" + bean.appId);
    }
    std::shared_ptr<State> s;
};

TEST_F(AdTestPanelTest, CornerButtonShowsTheDeliveredAppsPictureAndClicksThroughToIt) {
    auto recommend = std::make_shared<ScriptedRecommend::State>();
    AdAppHelperServices::Current().createRecommend = [recommend] {
        return std::unique_ptr<IRecommendPort>(std::make_unique<ScriptedRecommend>(recommend));
    };
    Open();
    GameObject* corner = panel->mCustomBt.get();
    ASSERT_NE(corner, nullptr);
    EXPECT_FALSE(corner->activeSelf()) << "hidden until an app is delivered";

    recommend->customLoaded = true;
    recommend->deliver.appId = "com.velomark.other";
    recommend->deliver.textures[RecommendImgType::Custom] = std::make_shared<Image>(
        4, 2, std::vector<std::uint8_t>(4 * 2 * 4, 255));
    Tap("Formats/PromotionRow/ShowCustomButton");
    EXPECT_EQ(recommend->shows, std::vector<std::string>{"右上角"});
    ASSERT_TRUE(corner->activeSelf());
    const UI::Sprite& sprite = corner->GetComponent<UI::Image>()->sprite;
    ASSERT_TRUE(sprite);
    EXPECT_EQ(sprite.texture->width(), 4);
    ASSERT_TRUE(panel->mRecommendBean.has_value());
    EXPECT_EQ(panel->mRecommendBean->appId, "com.velomark.other");

    Tap("CustomRecommendButton");
    EXPECT_EQ(recommend->clicks, std::vector<std::string>{"右上角:com.velomark.other"});

    // Nothing delivered: the button goes and a click has no app to open.
    recommend->deliver = {};
    Tap("Formats/PromotionRow/ShowCustomButton");
    EXPECT_FALSE(corner->activeSelf());
    EXPECT_FALSE(panel->mRecommendBean.has_value());
    panel->ClickCustomRecommend();
    EXPECT_EQ(recommend->clicks.size(), 1u);

    // No app ready: the source is not asked and the button is switched off.
    corner->SetActive(true);
    recommend->customLoaded = false;
    Tap("Formats/PromotionRow/ShowCustomButton");
    EXPECT_EQ(recommend->shows.size(), 2u);
    EXPECT_FALSE(corner->activeSelf());
}

TEST_F(AdTestPanelTest, RecommendFullButtonOnlyWritesItsDebugLine) {
    Open();
    panel->statusText->text = "before";
    Debug::Capture log;
    Tap("Formats/PromotionRow/RecommendFullButton");
    EXPECT_TRUE(Logged(log, "AdTestPanel :AAA"));
    EXPECT_EQ(Status(), "before");
}

// The first frame registers the devices, orientation and documents, starts the ad layer, and
// reads the remote DemoBean at once and again once the remote configuration is ready.
TEST_F(AdTestPanelTest, SetUpRegistersTheSettingsStartsTheAdLayerAndReadsTheDemoBean) {
    AdAppHelper::SetOpenAdIsLandScape(true);
    AdTestSettings settings;
    settings.testDevices = {kDeviceA, kDeviceB};
    settings.termsUrl = "https://example.test/terms";
    settings.privacyUrl = "https://example.test/privacy";
    Debug::Capture log;
    Open(Config(), settings);

    EXPECT_EQ(AdAppHelper::mTestDevice[AdNetwork::Admob.mValue],
              (std::vector<std::string>{kDeviceA, kDeviceB, AdTestPanel::SimulatorDeviceId}));
    EXPECT_FALSE(AdAppHelper::mOpenAdIsLandScape);
    EXPECT_EQ(AdAppHelper::TermServiceUrl(), "https://example.test/terms");
    EXPECT_EQ(AdAppHelper::PrivacyPolicyUrl(), "https://example.test/privacy");
    EXPECT_TRUE(AdAppHelper::Get()->mIsInited);

    const std::string bean = "username:local userage:18 userbirth:2008";  // the shipped default
    EXPECT_TRUE(Logged(log, "AdTestPanel :demoBean2:" + bean));
    Run(0.2);
    ASSERT_TRUE(FireRemoteConfig::Get()->mInitSuccess());
    EXPECT_TRUE(Logged(log, "AdTestPanel :demoBean:" + bean));
}

// Push messages reach the debug log while the screen lives, from the push thread, and not after.
TEST_F(AdTestPanelTest, PushMessagesAreLoggedUntilTheScreenIsDestroyed) {
    FireCloudMsg::Instance().InitializeCloudMsg();
    Open();
    Push::Message message;
    message.from = "sender";
    message.data = {{"k", "v"}};
    auto deliverOnPushThread = [&] { std::thread([&] { Push::PushMessaging::DeliverMessage(message); }).join(); };

    Debug::Capture log;
    deliverOnPushThread();
    const auto count = [&] {
        const auto lines = log.lines();
        return std::count_if(lines.begin(), lines.end(), [](const auto& l) {
            return l.text.rfind("AdTestPanel :Data: ", 0) == 0 && l.text.find("\"k\"") != std::string::npos;
        });
    };
    EXPECT_EQ(count(), 1);

    Object::Destroy(panel->gameObject());
    Frame();
    deliverOnPushThread();
    EXPECT_EQ(count(), 1);
}

// Destroying the screen keeps the game's progress and the ad counters unless asked otherwise.
TEST_F(AdTestPanelTest, DestroyKeepsStoredPreferencesUnlessAskedToDeleteThem) {
    for (bool deleteAll : {false, true}) {
        SCOPED_TRACE(deleteAll ? "deleteAllPrefsOnDestroy" : "default");
        Prefs::SetInt("settings_current level", 17);
        Prefs::SetInt(PrefsUtil::KeyLastFullShowCount, 3);
        Prefs::Save();
        Open(Config(), {}, /*waitForAdLayer=*/false);
        panel->deleteAllPrefsOnDestroy = deleteAll;
        Object::Destroy(panel->gameObject());
        Frame();
        EXPECT_EQ(Prefs::HasKey("settings_current level"), !deleteAll);
        EXPECT_EQ(Prefs::HasKey(PrefsUtil::KeyLastFullShowCount), !deleteAll);
        // What is on disk agrees with the store.
        Prefs::Open(dir / "prefs");
        EXPECT_EQ(Prefs::GetInt("settings_current level"), deleteAll ? 0 : 17);
    }
}

TEST_F(AdTestPanelTest, FrameRateMeterSmoothsTheFrameTimeAndCanBeHidden) {
    Open(Config(), {}, /*waitForAdLayer=*/false);
    panel->deltaTime = 0.02f;
    Run(0.2);
    EXPECT_EQ(panel->fpsMeter->text, "50 fps " + std::to_string(TimeUtil::GetCurrentTimeInMills()));
    // Frames of 40 ms: two physics steps each, each moving a tenth of the way.
    for (int i = 0; i < 3; ++i) {
        Clock::Get().Advance(std::chrono::milliseconds(40));
        Engine::Tick(0.04);
    }
    float expected = 0.02f;
    for (int i = 0; i < 6; ++i) expected += (0.04f - expected) * 0.1f;
    EXPECT_FLOAT_EQ(panel->deltaTime, expected);

    panel->showFpsMeter = false;
    Frame();
    EXPECT_FALSE(panel->fpsMeter->gameObject()->activeSelf());
    panel->showFpsMeter = true;
    Frame();
    EXPECT_TRUE(panel->fpsMeter->gameObject()->activeSelf());
}

TEST_F(AdTestPanelTest, FrameRateMeterShowsTheCpuTimeWhereTheRunnerMeasuresIt) {
    Open(Config(), {}, /*waitForAdLayer=*/false);
    panel->deltaTime = 0.02f;
    Time::SetFrameCpuTime(0.0f);  // headless: nobody measures, the meter keeps its plain text
    Run(0.2);
    EXPECT_EQ(panel->fpsMeter->text, "50 fps " + std::to_string(TimeUtil::GetCurrentTimeInMills()));
    Time::SetFrameCpuTime(0.004f);  // the first figure is taken as it is, later ones smoothed
    Frame();
    EXPECT_EQ(panel->fpsMeter->text, "50 fps " + std::to_string(TimeUtil::GetCurrentTimeInMills()) + " cpu 4.00 ms");
    Time::SetFrameCpuTime(0.0f);
    EXPECT_EQ(AdTestPanel::FormatCpuTime(0.00125), " cpu 1.25 ms");
    EXPECT_EQ(AdTestPanel::FormatCpuTime(std::nan("")), " cpu 0.00 ms");
}

TEST(AdTestPanelFormat, FpsMeterRoundsHalfAwayFromZeroAndShowsTheClock) {
    struct Case {
        double fps;
        const char* text;
    };
    const Case cases[] = {
        {60.0, "60 fps 1718020800123"},        {59.5, "60 fps 1718020800123"},
        {59.49, "59 fps 1718020800123"},       {0.5, "1 fps 1718020800123"},
        {0.2, "0 fps 1718020800123"},          {std::numeric_limits<double>::infinity(), "0 fps 1718020800123"},
        {std::nan(""), "0 fps 1718020800123"},
    };
    for (const Case& c : cases) EXPECT_EQ(AdTestPanel::FormatFpsMeter(c.fps, 1718020800123), c.text) << c.fps;
}

}  // namespace
}  // namespace AdTestTesting
