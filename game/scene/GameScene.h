#pragma once

#include <functional>
#include <memory>

class Scene;
struct GameContent;

// The game scene: camera rig, light, both playgrounds with the connecting strip and the back sea
// (GroundGenerator), borders, gates, path-sphere group, the hole with its trigger, the item pools
// (one per item template, registered with the kit under the template's name) and the
// controllers, all with renderers and the five shared materials the colour presets recolour.
namespace GameScene {

inline constexpr int kBuildIndex = 1;
inline constexpr const char* kName = "Game";

// Builds the scene's objects into the scene being built. `content` must outlive the scene.
void Build(Scene& scene, GameContent& content);

// Registers the scene as build index 1. `afterBuild` (optional) runs after Build inside the
// builder (e.g. the app adds the autoplay player there).
void Register(std::shared_ptr<GameContent> content, std::function<void(Scene&)> afterBuild = {});

// Sets the physics the game relies on: gravity from the hole settings, the hole layer and its
// rules. Build calls it; idempotent.
void SetupPhysics(const GameContent& content);

}  // namespace GameScene
