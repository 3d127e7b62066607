#pragma once

#include <optional>
#include <string_view>

namespace SandboxAds {

// The ad formats of the sandbox network.
enum class AdFormat { Interstitial, Rewarded, RewardedInterstitial, Banner, AppOpen };

// "interstitial", "rewarded", "rewarded_interstitial", "banner", "app_open": the keys of the
// profile's "formats" block.
std::string_view AdFormatKey(AdFormat format);
std::optional<AdFormat> ParseAdFormatKey(std::string_view key);

[[nodiscard]] constexpr bool IsRewardedFormat(AdFormat format) {
    return format == AdFormat::Rewarded || format == AdFormat::RewardedInterstitial;
}

}  // namespace SandboxAds
