#pragma once

#include <string>

class GameObject;
class UIController;

// Builds the in-game screens under `parent` (a canvas object "GameCanvas" with the UIController,
// the stage progress bar, the start menu, the level-complete and game-over screens), registers "Prefab/LoadingPanel"
// when it is not registered yet, and returns the controller. Call it from a scene builder, once per scene (a second
// call for the same scene logs a warning and returns the existing controller).
UIController* BuildGameScreens(GameObject* parent = nullptr);

// Registers the loading screen under "Prefab/LoadingPanel" (idempotent): a full-screen canvas
// (sorting order 100) whose root carries the LoadingPanel, found by the ad layer through
// VelomarkAds::ILoadingPanel.
void RegisterLoadingPanelPrefab();

// The scene that the start menu's developer button "Ads" loads: the app registers its ad test
// screen and names it here (the game knows no ad screen). Empty by default: the button logs a
// warning and stays in the menu.
void SetDeveloperScene(std::string sceneName);
