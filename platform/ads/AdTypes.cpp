// Small value types of the sandbox ads SDK: names, banner sizes and their layout.
#include <algorithm>
#include <array>
#include <cmath>

#include "platform/ads/AdFormat.h"
#include "platform/ads/AdPosition.h"
#include "platform/ads/AdSize.h"
#include "platform/ads/AdValue.h"
#include "platform/ads/Sandbox.h"

namespace SandboxAds {

namespace {
// Indexed by the numeric value of AdFormat, so the order here must follow the enumerators;
// ParseAdFormatKey turns an index straight back into one.
constexpr std::array<std::string_view, 5> kFormatKeys = {"interstitial", "rewarded", "rewarded_interstitial", "banner",
                                                         "app_open"};
constexpr std::array<std::string_view, 4> kPrecisionNames = {"Unknown", "Estimated", "PublisherProvided", "Precise"};
constexpr std::array<std::string_view, 7> kPositionNames = {"Top",        "Bottom",      "TopLeft", "TopRight",
                                                            "BottomLeft", "BottomRight", "Center"};
}  // namespace

// Unlike the other name lookups here, at() throws std::out_of_range for a value outside the table.
std::string_view AdFormatKey(AdFormat format) { return kFormatKeys.at(static_cast<std::size_t>(format)); }

// Exact, case-sensitive match: "banner" sits at index 3 and gives the format with value 3, while
// "Banner" gives nothing.
std::optional<AdFormat> ParseAdFormatKey(std::string_view key) {
    for (std::size_t i = 0; i < kFormatKeys.size(); ++i)
        if (kFormatKeys[i] == key) return static_cast<AdFormat>(i);
    return std::nullopt;
}

std::string_view PrecisionName(AdValue::PrecisionType precision) {
    // A negative value becomes a huge index in this cast, so the one upper-bound test below covers
    // both ends.
    const auto index = static_cast<std::size_t>(precision);
    return index < kPrecisionNames.size() ? kPrecisionNames[index] : kPrecisionNames[0];
}

// The text "Unknown" is a valid name and yields PrecisionType::Unknown; only text outside the
// table yields nothing.
std::optional<AdValue::PrecisionType> ParsePrecision(std::string_view name) {
    for (std::size_t i = 0; i < kPrecisionNames.size(); ++i)
        if (kPrecisionNames[i] == name) return static_cast<AdValue::PrecisionType>(i);
    return std::nullopt;
}

std::string_view AdPositionName(AdPosition position) {
    const auto index = static_cast<std::size_t>(position);
    return index < kPositionNames.size() ? kPositionNames[index] : std::string_view("Unknown");
}

AdSize AdSize::AnchoredAdaptive(ScreenOrientation orientation, int widthDp) {
    return AdSize(Type::AnchoredAdaptive, orientation, widthDp);
}

AdSize AdSize::CurrentOrientationAnchoredAdaptive(int widthDp) {
    return AnchoredAdaptive(Sandbox::Screen().Orientation(), widthDp);
}

AdSize::Dp AdSize::Resolve(const ScreenMetrics& screen) const {
    // The sentinel is replaced for standard sizes too, so AdSize(FullWidth, 50) also spans the
    // screen.
    const int width = width_ == FullWidth ? screen.WidthDp() : width_;
    if (type_ == Type::Standard) return {width, height_};
    const bool portrait = orientation_ == ScreenOrientation::Portrait;
    // Portrait examples: 360 dp wide gives 54; 320 gives 48, raised to 50; 800 gives 120, cut to
    // 90.
    int height = static_cast<int>(std::lround(width * (portrait ? 0.15 : 0.07)));
    height = std::clamp(height, portrait ? 50 : 32, 90);
    // Applied last, so it beats the lower bound: on a landscape screen 200 dp high, a computed 45
    // dp becomes 30, below the usual 32. The inner max keeps the cap at 1 dp or more on tiny
    // screens.
    height = std::min(height, std::max(1, static_cast<int>(screen.HeightDp() * 0.15)));
    return {width, height};
}

// Gives for example "320x50", "adaptive(full, portrait)" or "adaptive(360, landscape)".
std::string AdSize::ToString() const {
    const std::string width = width_ == FullWidth ? std::string("full") : std::to_string(width_);
    if (type_ == Type::Standard) return width + "x" + std::to_string(height_);
    return "adaptive(" + width + (orientation_ == ScreenOrientation::Portrait ? ", portrait)" : ", landscape)");
}

PixelRect BannerRect(AdPosition position, const AdSize& size, const ScreenMetrics& screen) {
    const AdSize::Dp dp = size.Resolve(screen);
    PixelRect rect;
    // Capping at the screen size keeps the offsets below from going negative. On a 1080 x 1920 px
    // screen at density 3, a 320 x 50 banner is 960 x 150 px, centred at x = 60 with its bottom
    // position at y = 1770; a 728 dp wide one would need 2184 px and is cut to 1080 at x = 0.
    rect.width = std::min(screen.widthPx, static_cast<int>(std::lround(dp.width * screen.density)));
    rect.height = std::min(screen.heightPx, static_cast<int>(std::lround(dp.height * screen.density)));
    const int centreX = (screen.widthPx - rect.width) / 2;
    const int right = screen.widthPx - rect.width;
    const int bottom = screen.heightPx - rect.height;
    switch (position) {
        case AdPosition::Top:
            rect.x = centreX;
            rect.y = 0;
            break;
        case AdPosition::Bottom:
            rect.x = centreX;
            rect.y = bottom;
            break;
        case AdPosition::TopLeft:
            rect.x = 0;
            rect.y = 0;
            break;
        case AdPosition::TopRight:
            rect.x = right;
            rect.y = 0;
            break;
        case AdPosition::BottomLeft:
            rect.x = 0;
            rect.y = bottom;
            break;
        case AdPosition::BottomRight:
            rect.x = right;
            rect.y = bottom;
            break;
        case AdPosition::Center:
            rect.x = centreX;
            rect.y = (screen.heightPx - rect.height) / 2;
            break;
    }
    return rect;
}

}  // namespace SandboxAds
