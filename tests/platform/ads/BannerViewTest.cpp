/*
 * Checks where a banner lands on the screen and how a banner view behaves from its request to its
 * destruction. The BannerRectTest cases are plain arithmetic on a given screen and start no
 * sandbox. The fixture's tests start the sandbox with a profile, create a banner whose events go
 * to one log, and move time on with RunFor. They then compare the log with an expected order and
 * ask the headless presenter what is on screen. Start has to come before the first load.
 */
#include <gtest/gtest.h>

#include "platform/ads/BannerView.h"
#include "tests/platform/ads/AdsTestSupport.h"

namespace SandboxAds::Testing {
namespace {

using Events = std::vector<std::string>;

TEST(BannerRectTest, SevenPositions) {
    const ScreenMetrics screen{1080, 1920, 2.75f};  // a 320 x 50 banner is 880 x 138 px here
    struct Case {
        AdPosition position;
        PixelRect rect;
    };
    // The scaled height is 50 x 2.75 = 137.5, rounded to 138. Centred x is (1080 - 880) / 2 = 100,
    // the right edge gives 1080 - 880 = 200, the bottom 1920 - 138 = 1782 and the middle (1920 -
    // 138) / 2 = 891.
    for (const Case& c :
         {Case{AdPosition::Top, {100, 0, 880, 138}}, Case{AdPosition::Bottom, {100, 1782, 880, 138}},
          Case{AdPosition::TopLeft, {0, 0, 880, 138}}, Case{AdPosition::TopRight, {200, 0, 880, 138}},
          Case{AdPosition::BottomLeft, {0, 1782, 880, 138}}, Case{AdPosition::BottomRight, {200, 1782, 880, 138}},
          Case{AdPosition::Center, {100, 891, 880, 138}}})
        EXPECT_EQ(BannerRect(c.position, AdSize::Banner, screen), c.rect) << AdPositionName(c.position);
}

// Resolve answers in dp and does not clip: the 728 dp leaderboard stays 728 on a landscape screen
// 698 dp wide. Clipping belongs to BannerRect, where 728 x 2.75 = 2002 px is cut to 1080 and 90 x
// 2.75 = 247.5 becomes 248.
TEST(BannerRectTest, SizesOnTheScreen) {
    const ScreenMetrics portrait{1080, 1920, 2.75f};
    const ScreenMetrics landscape{1920, 1080, 2.75f};
    struct Case {
        AdSize size;
        ScreenMetrics screen;
        int widthDp;
        int heightDp;
    };
    // FullWidth takes the screen's width in whole dp, cut down and not rounded: 1080 / 2.75 =
    // 392.7 gives 392, and 1920 / 2.75 = 698.2 gives 698. An explicit width of 200 is kept.
    for (const Case& c :
         {Case{AdSize::MediumRectangle, portrait, 300, 250}, Case{AdSize::Leaderboard, landscape, 728, 90},
          Case{AdSize::AnchoredAdaptive(ScreenOrientation::Portrait, AdSize::FullWidth), portrait, 392, 59},
          Case{AdSize::AnchoredAdaptive(ScreenOrientation::Landscape, AdSize::FullWidth), landscape, 698, 49},
          Case{AdSize::AnchoredAdaptive(ScreenOrientation::Portrait, 200), portrait, 200, 50}}) {
        const AdSize::Dp dp = c.size.Resolve(c.screen);
        EXPECT_EQ(dp.width, c.widthDp) << c.size.ToString();
        EXPECT_EQ(dp.height, c.heightDp) << c.size.ToString();
    }
    // Wider than the screen: clipped, still centred at the top.
    EXPECT_EQ(BannerRect(AdPosition::Top, AdSize::Leaderboard, portrait), (PixelRect{0, 0, 1080, 248}));
}

class BannerViewTest : public SteppedSandboxTest {
protected:
    // The handlers capture the fixture, so the banner must not outlive it. Tests hold it in a
    // local, which goes before log_ does.
    std::shared_ptr<BannerView> Create(AdPosition position = AdPosition::Bottom) {
        auto banner = BannerView::Create("sandbox/banner/1", AdSize::Banner, position);
        banner->OnAdLoaded += [this] { log_.Add("loaded"); };
        banner->OnAdFailedToLoad += [this](const AdError&) { log_.Add("failed_to_load"); };
        banner->OnAdDidRecordImpression += [this] { log_.Add("impression"); };
        banner->OnPaidEvent += [this](const AdValueEventArgs& v) {
            log_.Add("paid:" + std::to_string(v.adValue->Value()));
        };
        banner->OnAdOpening += [this] { log_.Add("opening"); };
        banner->OnAdLeavingApplication += [this] { log_.Add("leaving"); };
        banner->OnAdClosed += [this] { log_.Add("closed"); };
        return banner;
    }
    EventLog log_;
};

TEST_F(BannerViewTest, ArrivesVisibleAndRecordsOneImpressionPerAd) {
    Start(CertainProfile(R"("ecpm": 0.5)"));
    auto banner = Create(AdPosition::TopRight);
    banner->LoadAd(AdRequest());
    RunFor(200);
    ASSERT_TRUE(banner->IsVisible());
    // A copy of the presenter's state at this moment, so the checks after Hide and SetPosition
    // have to ask again.
    auto visible = headless_->VisibleBanners();
    ASSERT_EQ(visible.count(banner->Handle()), 1u);
    EXPECT_EQ(visible[banner->Handle()].rect, BannerRect(AdPosition::TopRight, AdSize::Banner, Sandbox::Screen()));
    // Hide, Show and SetPosition reach the presenter within the call; no time is stepped before
    // the checks.
    banner->Hide();
    EXPECT_TRUE(headless_->VisibleBanners().empty());
    banner->Show();
    banner->SetPosition(AdPosition::Center);
    EXPECT_EQ(headless_->VisibleBanners()[banner->Handle()].position, AdPosition::Center);
    RunFor(100);
    // Hiding, showing and moving the same ad still counts one impression. An ecpm of 0.5 is 0.0005
    // per ad, or 500 micros.
    EXPECT_EQ(log_.Events(), (Events{"loaded", "impression", "paid:500"}));
    banner->LoadAd(AdRequest());  // the next ad replaces this one and counts again
    RunFor(200);
    EXPECT_EQ(log_.Events(), (Events{"loaded", "impression", "paid:500", "loaded", "impression", "paid:500"}));
}

TEST_F(BannerViewTest, HiddenBeforeArrivalStaysHiddenUntilShown) {
    Start(CertainProfile());
    auto banner = Create();
    banner->LoadAd(AdRequest());
    // Called while the request is still under way: the ad arrives and is kept, but impression and
    // paid wait for Show.
    banner->Hide();
    RunFor(200);
    EXPECT_TRUE(banner->IsLoaded());
    EXPECT_FALSE(banner->IsVisible());
    EXPECT_TRUE(headless_->VisibleBanners().empty());
    EXPECT_EQ(log_.Events(), Events{"loaded"});
    banner->Show();
    RunFor(50);
    EXPECT_EQ(log_.Events(), (Events{"loaded", "impression", "paid:4000"}));
}

TEST_F(BannerViewTest, FailedRefreshKeepsTheBannerOnScreen) {
    Start(CertainProfile(R"("fill_rate": 0.5)"), 3);
    auto banner = Create();
    // At a fill rate of 0.5 a load may miss, so it is repeated until one fills. The bound of 30
    // keeps a broken fill from looping forever.
    for (int i = 0; i < 30 && !banner->IsLoaded(); ++i) {
        banner->LoadAd(AdRequest());
        RunFor(200);
    }
    ASSERT_TRUE(banner->IsVisible());
    log_.Clear();
    // The log is emptied before each load, so it equals this single event only when the latest
    // request failed. A filled request leaves other events and the loop goes on.
    for (int i = 0; i < 30 && log_.Events() != Events{"failed_to_load"}; ++i) {
        log_.Clear();
        banner->LoadAd(AdRequest());
        RunFor(200);
    }
    ASSERT_EQ(log_.Events(), Events{"failed_to_load"});
    EXPECT_TRUE(banner->IsVisible());
    EXPECT_EQ(headless_->VisibleBanners().count(banner->Handle()), 1u);
}

TEST_F(BannerViewTest, ClickAndDestroy) {
    Start(CertainProfile());
    auto banner = Create();
    banner->LoadAd(AdRequest());
    RunFor(200);
    Sandbox::ClickBanner(banner->Handle());
    RunFor(1000);
    EXPECT_EQ(log_.Events(), (Events{"loaded", "impression", "paid:4000", "opening", "leaving", "closed"}));
    banner->Destroy();
    EXPECT_TRUE(headless_->VisibleBanners().empty());
    EXPECT_TRUE(banner->IsDestroyed());
    banner->LoadAd(AdRequest());
    banner->Show();
    Sandbox::ClickBanner(banner->Handle());
    RunFor(1000);
    // Still the six events from before Destroy: the later load, show and click add none.
    EXPECT_EQ(log_.Events().size(), 6u);
}

TEST_F(BannerViewTest, SimulatedViewerClicksBanners) {
    Start(CertainProfile(R"("viewer": {"click": 1, "click_after_s": 2, "close_delay_ms": 500})"));
    auto banner = Create();
    banner->LoadAd(AdRequest());
    // The click is due 2 s after the ad is up, not after the request, so 2000 ms that include the
    // load stop short of it. The next 1000 ms cover both the click and the close 500 ms later.
    RunFor(2000);
    EXPECT_EQ(log_.Events(), (Events{"loaded", "impression", "paid:4000"}));
    RunFor(1000);
    EXPECT_EQ(log_.Events(), (Events{"loaded", "impression", "paid:4000", "opening", "leaving", "closed"}));
}

}  // namespace
}  // namespace SandboxAds::Testing
