#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/ads/AdPresenter.h"

namespace SandboxAds {

// The presenter of headless runs and tests: draws nothing, writes one debug log line per call and
// keeps what would be on screen so tests can look. The ad inspector closes at once.
// Threads: called on the main thread; the recorded state is guarded by mutex_ so a test may read
// it from any thread.
class HeadlessAdPresenter final : public AdPresenter {
public:
    void BeginFullScreenAd(const FullScreenAdInfo& info) override;
    void EndFullScreenAd() override;
    void ShowBanner(const BannerInfo& info) override;
    void HideBanner(std::uint64_t handle) override;
    void ShowAdInspector(const InitializationStatus& status, std::function<void()> onClosed) override;

    [[nodiscard]] std::optional<FullScreenAdInfo> CurrentFullScreenAd() const;
    [[nodiscard]] std::map<std::uint64_t, BannerInfo> VisibleBanners() const;
    // One line per call, e.g. "begin rewarded sandbox/rewarded/1", "banner show 3 Bottom".
    [[nodiscard]] std::vector<std::string> Journal() const;

private:
    void Note(std::string line);

    mutable std::mutex mutex_;
    std::optional<FullScreenAdInfo> fullScreen_;
    std::map<std::uint64_t, BannerInfo> banners_;
    std::vector<std::string> journal_;
};

}  // namespace SandboxAds
