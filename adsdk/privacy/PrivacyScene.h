#pragma once

class Scene;

namespace VelomarkAds {

class PrivacyControl;

// The start-up scene (build index 0): the privacy screen in a portrait and a landscape layout
// (each with the privacy panel, the two consent toggles and the link text "GText"), and the
// PrivacyControl that starts the ad layer and hands over to scene `nextSceneIndex`.
namespace PrivacyScene {

inline constexpr int kBuildIndex = 0;
inline constexpr const char* kName = "Privacy";

// Builds into the scene being built; returns the controller (its Awake runs at activation).
PrivacyControl* Build(Scene& scene, int nextSceneIndex, bool loadingWithOpenAd = true);
void Register(int nextSceneIndex, bool loadingWithOpenAd = true);

}  // namespace PrivacyScene
}  // namespace VelomarkAds
