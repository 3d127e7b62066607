/*
 * Records presenter calls instead of drawing: each one updates what would be on screen, adds a
 * line to a journal, or both, under one mutex. Readers get copies, so a result stays unchanged
 * while further calls arrive.
 */
#include "platform/ads/HeadlessAdPresenter.h"

#include <spdlog/spdlog.h>

namespace SandboxAds {

// Callers already hold mutex_; locking it again here would be undefined behaviour, since
// std::mutex is not recursive. Logging comes first because the move may empty the line.
void HeadlessAdPresenter::Note(std::string line) {
    spdlog::debug("[ads] presenter: {}", line);
    journal_.push_back(std::move(line));
}

void HeadlessAdPresenter::BeginFullScreenAd(const FullScreenAdInfo& info) {
    std::lock_guard lock(mutex_);
    fullScreen_ = info;
    Note("begin " + std::string(AdFormatKey(info.format)) + " " + info.adUnitId);
}

void HeadlessAdPresenter::EndFullScreenAd() {
    std::lock_guard lock(mutex_);
    // Written before the reset because the line names the ad that ends; with none up it reads "end
    // (none)".
    Note("end " + (fullScreen_ ? std::string(AdFormatKey(fullScreen_->format)) + " " + fullScreen_->adUnitId
                               : std::string("(none)")));
    fullScreen_.reset();
}

void HeadlessAdPresenter::ShowBanner(const BannerInfo& info) {
    std::lock_guard lock(mutex_);
    banners_[info.handle] = info;
    Note("banner show " + std::to_string(info.handle) + " " + std::string(AdPositionName(info.position)));
}

void HeadlessAdPresenter::HideBanner(std::uint64_t handle) {
    std::lock_guard lock(mutex_);
    // Hiding handle 3 twice journals "banner hide 3" once, as the second erase returns 0.
    if (banners_.erase(handle) > 0) Note("banner hide " + std::to_string(handle));
}

void HeadlessAdPresenter::ShowAdInspector(const InitializationStatus& status, std::function<void()> onClosed) {
    {
        std::lock_guard lock(mutex_);
        Note("ad inspector");
    }
    for (const auto& [className, adapter] : status.GetAdapterStatusMap())
        spdlog::info("[ads] ad inspector: {} {} ({} ms) {}", className,
                     adapter.state == AdapterState::Ready ? "Ready" : "NotReady", adapter.latency, adapter.description);
    // Runs after the lock is released, so the callback may call this presenter again without
    // deadlock.
    if (onClosed) onClosed();
}

std::optional<FullScreenAdInfo> HeadlessAdPresenter::CurrentFullScreenAd() const {
    std::lock_guard lock(mutex_);
    return fullScreen_;
}

std::map<std::uint64_t, BannerInfo> HeadlessAdPresenter::VisibleBanners() const {
    std::lock_guard lock(mutex_);
    return banners_;
}

std::vector<std::string> HeadlessAdPresenter::Journal() const {
    std::lock_guard lock(mutex_);
    return journal_;
}

}  // namespace SandboxAds
