#pragma once

#include "engine/kit/Settings.h"

// The look settings that a weak machine turns down, persisted like the kit's settings (under
// "settings_" + name). --shadows and --msaa store them, so a choice holds for later runs.
namespace GraphicsSettings {
// Soft shadows of the sun.
inline Setting<bool> Shadows() { return {"shadows", true}; }
// Multisampling samples per pixel in the window and in screenshots (0: none, and the edges are
// smoothed by a filter over the finished scene instead, much cheaper on a software rasteriser).
inline Setting<int> Multisampling() { return {"msaa", 0}; }
}  // namespace GraphicsSettings
