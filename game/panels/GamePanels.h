#pragma once

class GameController;
class GameObject;
class PageNoNetWork;
class QuitPanelManager;
class RewardFullGetGift;
class RewardVideoGetGift;

// The monetisation panels of the game on their own canvas "PanelsCanvas" (sorting order 50:
// over the game screens, under the loading screen), kept across scene loads. Every panel starts
// switched off. Button objects carry fixed names ("NoNetWorkCloseButton", "QuitCancelButton",
// "QuitOkButton", "RewardFullSkipButton") so that the autoplay player and tests can press them.
// The panels' widget pointers (set by the builder) point below the same canvas, destroyed only
// together with the panels.
struct GamePanels {
    GameObject* root = nullptr;
    RewardVideoGetGift* rewardVideo = nullptr;
    RewardFullGetGift* rewardFull = nullptr;
    PageNoNetWork* noNetWork = nullptr;
    QuitPanelManager* quit = nullptr;
};

inline constexpr const char* kPanelsCanvasName = "PanelsCanvas";

// Builds the panels once per process (call it from a scene builder: a later game scene finds the
// canvas that survived the scene load and uses it) and, when `game` is given, hands the revive
// and quit panels to it (rewardVideoPanelGo, QuitPanelGo).
GamePanels BuildGamePanels(GameController* game);
