/*
 * Stores a new screen size and orientation; a repeated size, compared after clamping, leaves the
 * version count unchanged.
 */
#include "engine/render/Screen.h"

void Screen::SetSize(int width, int height) {
    width = width < 1 ? 1 : width;
    height = height < 1 ? 1 : height;
    if (width != width_ || height != height_) ++sizeVersion_;
    width_ = width;
    height_ = height;
    orientation_ = height_ >= width_ ? ScreenOrientation::Portrait : ScreenOrientation::LandscapeLeft;
}
