#include "app/WindowAdPresenter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Time.h"
#include "engine/render/Screen.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/ui/ScreenKit.h"
#include "platform/ads/Sandbox.h"

using namespace ScreenKit;
using SandboxAds::AdFormat;
using SandboxAds::Sandbox;

namespace {

const char* FormatTitle(AdFormat f) {
    switch (f) {
        case AdFormat::Interstitial: return "INTERSTITIAL";
        case AdFormat::Rewarded: return "REWARDED VIDEO";
        case AdFormat::RewardedInterstitial: return "REWARDED INTERSTITIAL";
        case AdFormat::AppOpen: return "APP OPEN";
        case AdFormat::Banner: return "BANNER";
    }
    return "AD";
}

// The watch countdown of a rewarded creative: the label counts whole seconds down (unscaled
// time: the game may be paused under the ad) and the close button appears at zero.
class AdCountdown final : public Behaviour {
public:
    double remaining = 0;
    UI::Text* label = nullptr;
    GameObject* closeButton = nullptr;

    void Update() override {
        remaining -= Time::unscaledDeltaTime();
        if (remaining > 0) {
            if (label) label->text = "Reward in " + std::to_string(static_cast<int>(std::ceil(remaining))) + " s";
            return;
        }
        if (label) label->text = "Reward earned";
        if (closeButton && !closeButton->activeSelf()) closeButton->SetActive(true);
    }
};

}  // namespace

GameObject* WindowAdPresenter::Overlay() {
    if (overlay_) return overlay_.get();
    GameObject* root = GameObject::Create("SandboxAdOverlay");
    auto* canvas = root->AddComponent<UI::Canvas>();
    canvas->referenceResolution = {1080, 1920};
    canvas->sortingOrder = 300;  // over the game, the panels and the loading screen
    Object::DontDestroyOnLoad(root);
    overlay_ = root;
    return root;
}

void WindowAdPresenter::BeginFullScreenAd(const SandboxAds::FullScreenAdInfo& info) {
    EndFullScreenAd();
    // Scripts that drive the window (the Xvfb test) wait for this line before pressing close.
    std::printf("window: showing %s advert %s\n", FormatTitle(info.format), info.adUnitId.c_str());
    std::fflush(stdout);
    GameObject* ad = DimPanel("SandboxFullScreenAd", Overlay(), {0.05f, 0.06f, 0.12f, 0.96f});
    ad->AddComponent<UI::EventTrigger>()->pointerDown.AddListener([] { Sandbox::ClickFullScreenAd(); });
    GameObject* card = UI::CreateRect("Creative", ad, kCenter, {0, 40}, {900, 1300});
    Card(card, Color::white(), 60);
    GameObject* badge = UI::CreateRect("Badge", card, {0.5f, 1.0f}, {0, -110}, {520, 110});
    Card(badge, kYellow, 55, false);
    Label(badge, "Text", "Sandbox ad", 60, kNavy, true, kCenter, {0, 2}, {500, 100});
    Label(card, "Format", FormatTitle(info.format), 72, kNavy, true, kCenter, {0, 260}, {840, 110});
    Label(card, "Unit", info.adUnitId, 36, kGrey, false, kCenter, {0, 160}, {840, 60});
    Label(card, "Adapter", info.adapterClassName, 36, kGrey, false, kCenter, {0, 100}, {840, 60});
    Label(card, "Hint", "Tap the advert to click it", 40, kGrey, false, kCenter, {0, -80}, {840, 70});

    UI::Button* close = Pill(ad, "SandboxAdCloseButton", "CLOSE  \u2715", kPink, {1.0f, 1.0f}, {-190, -110}, {320, 110},
                             [] { Sandbox::CloseFullScreenAd(); });
    if (SandboxAds::IsRewardedFormat(info.format) && info.countdownSeconds > 0) {
        auto* countdown = ad->AddComponent<AdCountdown>();
        countdown->remaining = info.countdownSeconds;
        countdown->label = Label(card, "Countdown", "", 64, kOrange, true, kCenter, {0, -300}, {840, 100});
        // Closing early forfeits the reward, as on a phone, so the close waits for the count.
        countdown->closeButton = close->gameObject();
        close->gameObject()->SetActive(false);
    }
    fullScreen_ = ad;
}

void WindowAdPresenter::EndFullScreenAd() {
    if (fullScreen_) Object::Destroy(fullScreen_.get());
    fullScreen_ = nullptr;
}

void WindowAdPresenter::ShowBanner(const SandboxAds::BannerInfo& info) {
    HideBanner(info.handle);
    SandboxAds::ScreenMetrics screen = Sandbox::Screen();
    GameObject* banner = GameObject::Create("SandboxBanner", Overlay());
    auto* rt = banner->AddComponent<UI::RectTransform>();
    // The sandbox's rectangle is in its screen pixels with the origin at the top left; the UI's
    // anchors are fractions of the screen from the bottom left.
    float w = static_cast<float>(std::max(1, screen.widthPx)), h = static_cast<float>(std::max(1, screen.heightPx));
    rt->anchorMin = {static_cast<float>(info.rect.x) / w,
                     1.0f - static_cast<float>(info.rect.y + info.rect.height) / h};
    rt->anchorMax = {static_cast<float>(info.rect.x + info.rect.width) / w, 1.0f - static_cast<float>(info.rect.y) / h};
    rt->sizeDelta = {0, 0};
    auto* img = banner->AddComponent<UI::Image>();
    img->color = kNavy;
    std::uint64_t handle = info.handle;
    banner->AddComponent<UI::EventTrigger>()->pointerDown.AddListener([handle] { Sandbox::ClickBanner(handle); });
    GameObject* text = GameObject::Create("Text", banner);
    text->AddComponent<UI::RectTransform>()->Stretch();
    auto* t = text->AddComponent<UI::Text>();
    t->text = "Sandbox ad  \u00B7  banner";
    t->fontSize = 40;
    t->color = kYellow;
    t->bold = true;
    banners_[info.handle] = banner;
}

void WindowAdPresenter::HideBanner(std::uint64_t handle) {
    auto it = banners_.find(handle);
    if (it == banners_.end()) return;
    if (it->second) Object::Destroy(it->second.get());
    banners_.erase(it);
}

void WindowAdPresenter::ShowAdInspector(const SandboxAds::InitializationStatus&, std::function<void()> onClosed) {
    // No inspector screen in the window: it closes at once, as the headless one does.
    if (onClosed) onClosed();
}
