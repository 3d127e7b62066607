#pragma once

#include <string>

#include "platform/ads/ScreenOrientation.h"

namespace SandboxAds {

// Size of a banner in dp. The standard sizes are fixed; an anchored adaptive size spans a given
// width (or the full screen width) and takes a height that suits the orientation, resolved against
// the screen when the banner is laid out.
class AdSize {
public:
    enum class Type { Standard, AnchoredAdaptive };

    // Width sentinel: the full width of the screen.
    static constexpr int FullWidth = -1;

    // The standard sizes are constants of this header (defined below the class), so statics in
    // other files may start from them without depending on another file's start-up order.
    static const AdSize Banner;           // 320 x 50
    static const AdSize LargeBanner;      // 320 x 100
    static const AdSize MediumRectangle;  // 300 x 250
    static const AdSize IabBanner;        // 468 x 60
    static const AdSize Leaderboard;      // 728 x 90

    constexpr AdSize() : AdSize(320, 50) {}
    constexpr AdSize(int widthDp, int heightDp) : width_(widthDp), height_(heightDp) {}

    // An anchored adaptive banner for the given orientation; widthDp may be FullWidth.
    static AdSize AnchoredAdaptive(ScreenOrientation orientation, int widthDp);
    // The same for the orientation of the sandbox screen (Sandbox::Screen()).
    static AdSize CurrentOrientationAnchoredAdaptive(int widthDp);

    [[nodiscard]] Type GetType() const { return type_; }
    [[nodiscard]] ScreenOrientation GetOrientation() const { return orientation_; }
    // Width as given (FullWidth for an adaptive banner across the screen).
    [[nodiscard]] int Width() const { return width_; }
    // Height as given; an adaptive size has 0 here until resolved.
    [[nodiscard]] int Height() const { return height_; }

    // Width and height in dp on this screen. Adaptive height: portrait 15% of the width, landscape
    // 7%, kept within 50..90 dp (portrait) or 32..90 dp (landscape); never taller than 15% of the
    // screen height.
    struct Dp {
        int width;
        int height;
    };
    [[nodiscard]] Dp Resolve(const ScreenMetrics& screen) const;

    [[nodiscard]] std::string ToString() const;

    bool operator==(const AdSize&) const = default;

private:
    constexpr AdSize(Type type, ScreenOrientation orientation, int widthDp)
        : type_(type), orientation_(orientation), width_(widthDp), height_(0) {}

    Type type_ = Type::Standard;
    ScreenOrientation orientation_ = ScreenOrientation::Portrait;
    int width_;
    int height_;
};

inline constexpr AdSize AdSize::Banner{320, 50};
inline constexpr AdSize AdSize::LargeBanner{320, 100};
inline constexpr AdSize AdSize::MediumRectangle{300, 250};
inline constexpr AdSize AdSize::IabBanner{468, 60};
inline constexpr AdSize AdSize::Leaderboard{728, 90};

}  // namespace SandboxAds
