#include "engine/render/Screen.h"

void Screen::SetSize(int width, int height) {
    width_ = width < 1 ? 1 : width;
    height_ = height < 1 ? 1 : height;
    orientation_ = height_ >= width_ ? ScreenOrientation::Portrait : ScreenOrientation::LandscapeLeft;
}
