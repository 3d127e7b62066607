#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/ads/AdError.h"
#include "platform/ads/AdEvent.h"
#include "platform/ads/AdPosition.h"
#include "platform/ads/AdProfile.h"
#include "platform/ads/AdRequest.h"
#include "platform/ads/AdSize.h"
#include "platform/ads/AdValue.h"
#include "platform/ads/ResponseInfo.h"

namespace SandboxAds {

namespace detail {
struct LoadPlan;
}

// A banner view at one of the seven screen positions. As on a phone, a view is visible unless
// hidden: a banner that finishes loading appears at once unless Hide was called. Each loaded ad
// records one impression (and one paid event) the first time it is on screen. LoadAd on a loaded
// view fetches the next ad, which replaces the current one when it arrives.
// Events: OnAdLoaded, OnAdFailedToLoad, OnAdDidRecordImpression, OnPaidEvent; a click raises
// OnAdOpening, OnAdLeavingApplication and, when the viewer returns, OnAdClosed.
// Threads: calls on the main thread; events on the SDK thread or in Sandbox::Step. The fields
// below mutex_ are guarded by it; events are raised and the presenter called outside it.
class BannerView : public std::enable_shared_from_this<BannerView> {
    struct Key {
        explicit Key() = default;
    };

public:
    BannerView(Key, std::string adUnitId, AdSize size, AdPosition position);
    ~BannerView();
    BannerView(const BannerView&) = delete;
    BannerView& operator=(const BannerView&) = delete;

    [[nodiscard]] static std::shared_ptr<BannerView> Create(std::string adUnitId, AdSize size, AdPosition position);

    void LoadAd(const AdRequest& request);
    void Show();
    void Hide();
    void SetPosition(AdPosition position);
    void Destroy();

    [[nodiscard]] const std::string& AdUnitId() const { return adUnitId_; }
    // Names this view towards the presenter and Sandbox::ClickBanner.
    [[nodiscard]] std::uint64_t Handle() const { return handle_; }
    [[nodiscard]] AdSize GetAdSize() const { return size_; }
    [[nodiscard]] AdPosition GetPosition() const;
    [[nodiscard]] bool IsLoaded() const;
    // Visible: loaded, not hidden, not destroyed.
    [[nodiscard]] bool IsVisible() const;
    [[nodiscard]] bool IsDestroyed() const;
    [[nodiscard]] float GetHeightInPixels() const;
    [[nodiscard]] float GetWidthInPixels() const;
    [[nodiscard]] std::optional<ResponseInfo> GetResponseInfo() const;

    AdEvent<> OnAdLoaded;
    AdEvent<const AdError&> OnAdFailedToLoad;
    AdEvent<> OnAdDidRecordImpression;
    AdEvent<const AdValueEventArgs&> OnPaidEvent;
    AdEvent<> OnAdOpening;
    AdEvent<> OnAdLeavingApplication;
    AdEvent<> OnAdClosed;

private:
    void CompleteLoad(std::uint64_t generation, const detail::LoadPlan& plan);
    // Puts the view on screen when it may be; records the impression of a fresh ad.
    void Display();
    void Click(std::uint64_t generation);
    void UserClick();
    void ClearHandlers();

    friend class Sandbox;

    const std::string adUnitId_;
    const AdSize size_;
    const std::uint64_t handle_;

    mutable std::mutex mutex_;
    AdPosition position_;
    bool hidden_ = false;
    bool loading_ = false;
    bool loaded_ = false;
    bool destroyed_ = false;
    bool impressionRecorded_ = false;  // for the ad that is loaded now
    std::uint64_t generation_ = 0;     // raised by every answered load and by Destroy
    AdUnitBehaviour behaviour_;
    std::optional<ResponseInfo> response_;
    std::int64_t valueMicros_ = 0;
};

}  // namespace SandboxAds
