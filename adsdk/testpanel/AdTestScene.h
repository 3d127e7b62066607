#pragma once

#include <string>

class Scene;

namespace VelomarkAds {

class AdTestPanel;
struct AdTestSettings;

// The developer ad test scene: one portrait canvas "AdTestCanvas" with the status line, the
// frame-rate meter, a row of buttons per advert format, the banner, cross-promotion and tool
// rows, and the top-right cross-promotion button; the AdTestPanel on the object "AdTestPanel".
namespace AdTestScene {

inline constexpr int kBuildIndex = 2;
inline constexpr const char* kName = "AdTest";

// Builds into the scene being built. `backScene` (a registered scene name) gets a "Back" button
// that loads it; empty: no such button.
AdTestPanel* Build(const AdTestSettings& settings, const std::string& backScene = {});

// Registers the scene as kBuildIndex / kName. The settings are read from AdTestSettings'
// default file each time the scene is built; a missing or bad file is logged as an error and
// the screen starts with no test devices of its own and empty document addresses.
void Register(const std::string& backScene = {});

}  // namespace AdTestScene
}  // namespace VelomarkAds
