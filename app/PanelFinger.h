#pragma once

#include <string>

#include "engine/core/Behaviour.h"
#include "engine/math/Vector2.h"

class GameObject;

// The autoplay player's finger on the screens and panels: when the game-over screen, the
// no-network panel or the quit panel is up, it waits a moment (as a person reads) and then taps
// the button it chooses, as injected pointer input at the centre of the button's rectangle read
// from the widget tree. Full-screen adverts are left to the sandbox's simulated viewer. With
// `quitAfterSeconds` >= 0 it presses the back key once that much game time has passed and
// confirms the quit. Main thread only.
class PanelFinger final : public Behaviour {
public:
    enum class Revive { Never, Always, First };

    Revive revive = Revive::First;
    float readSeconds = 0.6f;         // game seconds a panel is up before the tap
    double quitAfterSeconds = -1.0;   // < 0: never quits
    // >= 0: once per attempt, after this many game seconds of play, the run counts an obstacle
    // as absorbed (a steering mistake on purpose, so the revive offer comes up).
    float obstacleAfterSeconds = -1.0f;

    // What the finger did in this process, for the run's summary.
    static inline int revivesOffered = 0;
    static inline int revivesTaken = 0;
    static inline int revivesGranted = 0;

    static Revive ParseRevive(const std::string& text);
    static PanelFinger* instance;

    PanelFinger();
    ~PanelFinger() override;
    void Update() override;

private:
    // The button (object name) to tap now, or "" when nothing asks for a tap.
    std::string ChooseButton();
    void Tap(GameObject* button);

    bool pointerDown_ = false;
    bool backKeyDown_ = false;
    bool quitStarted_ = false;
    Vector2 at_;
    std::string waitingFor_;  // button whose panel is being "read"
    float seenAt_ = 0.0f;
    bool lastReviveUsed_ = false;
    float playSince_ = -1.0f;
    bool mistakeMade_ = false;
    bool holdingPlayer_ = false;
};
