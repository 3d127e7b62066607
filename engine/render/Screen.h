#pragma once

// Size and orientation of the game's screen in pixels (the drawable size of the window, or the
// offscreen target). The windowed runner keeps it current; tests set it directly. Main thread only.
enum class ScreenOrientation { Portrait, PortraitUpsideDown, LandscapeLeft, LandscapeRight, AutoRotation };

class Screen {
public:
    static int width() { return width_; }
    static int height() { return height_; }
    // Portrait while height >= width, LandscapeLeft otherwise, unless set explicitly.
    static ScreenOrientation orientation() { return orientation_; }
    static float dpi() { return dpi_; }
    // Counts the size changes (a window resized, fullscreen toggled), so a component can notice
    // one with a compare.
    static unsigned sizeVersion() { return sizeVersion_; }

    // Sizes below 1 are raised to 1 so aspect ratios stay finite. Updates the orientation.
    static void SetSize(int width, int height);
    static void SetOrientation(ScreenOrientation orientation) { orientation_ = orientation; }
    static void SetDpi(float dpi) { dpi_ = dpi; }

private:
    static inline int width_ = 540;
    static inline int height_ = 960;
    static inline ScreenOrientation orientation_ = ScreenOrientation::Portrait;
    static inline float dpi_ = 160.0f;
    static inline unsigned sizeVersion_ = 0;
};
