#pragma once

#include "game/state/LevelState.h"

// What the parts below the game flow (level items, touch steering, the screens) tell or ask the
// game controller. The game flow (game/flow) calls those parts directly, so they reach it only
// through this small interface and the module graph keeps no cycle. GameController implements it
// and is the current flow from its construction to its destruction; with none, every call does
// nothing and the queries answer as for an ended run. Main thread only.
class GameFlow {
public:
    GameFlow(const GameFlow&) = delete;
    GameFlow& operator=(const GameFlow&) = delete;

    // The flow of the scene, or null. A raw pointer is safe here: the slot is set by the
    // constructor and cleared by the destructor of the implementation, so it never dangles.
    static GameFlow* Current() { return current; }

    // GameController::CurrentState(); GameNotActive while there is no flow.
    static LevelState CurrentState() { return current ? current->State() : LevelState::GameNotActive; }
    // GameController::ReviveCountDownTime(), seconds; 0 while there is no flow.
    static float ReviveCountDownTime() { return current ? current->ReviveSeconds() : 0.0f; }

    // A normal item / an obstacle fell out of the world (LevelItemBehaviour).
    static void OnItemAbsorbed() {
        if (current) current->ItemAbsorbed();
    }
    static void OnObstacleAbsorbed() {
        if (current) current->ObstacleAbsorbed();
    }
    // The screens' buttons.
    static void OnTapPerformed() {
        if (current) current->TapPerformed();
    }
    static void OnReviveUsed() {
        if (current) current->ReviveUsed();
    }
    static void OnGameOverPanelClosed() {
        if (current) current->GameOverPanelClosed();
    }
    static void LoadFirstLevel() {
        if (current) current->FirstLevel();
    }
    static void LoadPrevLevel() {
        if (current) current->PrevLevel();
    }
    static void LoadNextLevel() {
        if (current) current->NextLevel();
    }
    static void ChangeColorPreset() {
        if (current) current->ColorPreset();
    }
    static void SkipFirstStage() {
        if (current) current->SkipStage();
    }

protected:
    GameFlow() { current = this; }
    virtual ~GameFlow() {
        if (current == this) current = nullptr;
    }

    virtual LevelState State() const = 0;
    virtual float ReviveSeconds() const = 0;
    virtual void ItemAbsorbed() = 0;
    virtual void ObstacleAbsorbed() = 0;
    virtual void TapPerformed() = 0;
    virtual void ReviveUsed() = 0;
    virtual void GameOverPanelClosed() = 0;
    virtual void FirstLevel() = 0;
    virtual void PrevLevel() = 0;
    virtual void NextLevel() = 0;
    virtual void ColorPreset() = 0;
    virtual void SkipStage() = 0;

private:
    static inline GameFlow* current = nullptr;
};
