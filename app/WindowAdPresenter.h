#pragma once

#include <cstdint>
#include <map>

#include "engine/core/Ref.h"
#include "platform/ads/AdPresenter.h"

class GameObject;

// Puts the sandbox network's adverts in the window, over the game, with the engine UI: a
// full-screen ad is a clearly marked "Sandbox ad" creative (a tap on it is an ad click) with a
// close button; rewarded formats count their watch time down and only then offer the close.
// Banners are strips at their position. The person at the window acts, so the simulated viewer
// stays out (IsInteractive), unless no person is there (offscreen screenshot runs: the adverts
// are drawn and the simulated viewer watches and closes them). Every call arrives on the main thread (the sandbox's
// contract), so the presenter builds and removes engine objects directly; they live in DontDestroyOnLoad on a canvas
// above everything else.
class WindowAdPresenter final : public SandboxAds::AdPresenter {
public:
    explicit WindowAdPresenter(bool interactive = true) : interactive_(interactive) {}
    [[nodiscard]] bool IsInteractive() const override { return interactive_; }
    void BeginFullScreenAd(const SandboxAds::FullScreenAdInfo& info) override;
    void EndFullScreenAd() override;
    void ShowBanner(const SandboxAds::BannerInfo& info) override;
    void HideBanner(std::uint64_t handle) override;
    void ShowAdInspector(const SandboxAds::InitializationStatus& status, std::function<void()> onClosed) override;

private:
    GameObject* Overlay();
    bool interactive_;
    Ref<GameObject> overlay_;
    Ref<GameObject> fullScreen_;
    std::map<std::uint64_t, Ref<GameObject>> banners_;
};
