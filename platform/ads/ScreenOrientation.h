#pragma once

namespace SandboxAds {

// Orientation an app-open ad is requested for, and of anchored adaptive banners.
enum class ScreenOrientation { Portrait = 0, Landscape = 1 };

// Size of the screen the ads are laid out on. Banner sizes are in density-independent points
// (dp); pixels = dp * density.
struct ScreenMetrics {
    int widthPx = 1080;
    int heightPx = 1920;
    float density = 2.75f;

    [[nodiscard]] int WidthDp() const { return static_cast<int>(static_cast<float>(widthPx) / density); }
    [[nodiscard]] int HeightDp() const { return static_cast<int>(static_cast<float>(heightPx) / density); }
    [[nodiscard]] ScreenOrientation Orientation() const {
        return widthPx > heightPx ? ScreenOrientation::Landscape : ScreenOrientation::Portrait;
    }
};

}  // namespace SandboxAds
