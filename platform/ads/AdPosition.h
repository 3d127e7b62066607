#pragma once

#include <string_view>

#include "platform/ads/AdSize.h"
#include "platform/ads/ScreenOrientation.h"

namespace SandboxAds {

// Where a banner sits on the screen. The values are fixed: stored settings use them.
enum class AdPosition { Top = 0, Bottom = 1, TopLeft = 2, TopRight = 3, BottomLeft = 4, BottomRight = 5, Center = 6 };

std::string_view AdPositionName(AdPosition position);

// A rectangle in screen pixels, origin at the top-left corner, y downwards.
struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool operator==(const PixelRect&) const = default;
};

// The rectangle a banner of this size occupies at this position. Top and Bottom centre it
// horizontally; the corner positions align it to the two edges; Center centres it on both axes.
// A banner wider than the screen is clipped to the screen width.
PixelRect BannerRect(AdPosition position, const AdSize& size, const ScreenMetrics& screen);

}  // namespace SandboxAds
