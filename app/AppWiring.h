#pragma once

#include "engine/core/FrameProfile.h"

#include <memory>

#include "app/AppOptions.h"

struct GameContent;

// Start-up wiring of every backend the game and the ad layer run on:
//  - the wall clock (virtual in headless and offscreen runs so that ad intervals and days pass
//    with the loop, the machine's clock in the window; --clock overrides);
//  - analytics to DATA/analytics/events.jsonl and crash reports to DATA's crash file;
//  - the desktop Android plug-in (--offline, --start-from, --external-storage; FinishApp ends
//    the main loop);
//  - the sandbox ad network from --ads-profile, stepped at frame boundaries in headless and
//    offscreen runs and on its own thread in the window; adverts are drawn over the game unless
//    headless, and offscreen (no person at the window) the simulated viewer closes them;
//  - the ad layer's collaborators and the game's seams (banner, interstitial points, revive
//    panel, analytics).
// Call once, on the main thread, after the data folder and prefs are set up.
// `offscreen`: drawn through the offscreen driver for a screenshot, every frame a fixed step, so
// the same command shows the same moment of play.
void WireBackends(const AppOptions& options, bool headless, bool offscreen = false);

// Registers the start-up scene (build index 0, which hands over to the game) and the game scene
// (build index 1, with its screens, the monetisation panels and, with --autoplay, the built-in
// player and its finger on the panels). The run starts by loading scene 0.
void RegisterAppScenes(const AppOptions& options, std::shared_ptr<GameContent> content);
// The layers --frame-profile counts a frame's time in (by the type names of behaviours and systems).
std::vector<FrameProfile::Rule> FrameLayers();

// The build index of the scene --scene names (any letter case; empty: the start-up scene 0), or
// -1 when no registered scene has that name.
int FirstSceneIndex(const AppOptions& options);
