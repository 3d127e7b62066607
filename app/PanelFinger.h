#pragma once

#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/math/Vector2.h"

class AutoPlayer;
class GameObject;

// The autoplay player's finger on the screens and panels: when the game-over screen, the
// no-network panel or the quit panel is up, it waits a moment (as a person reads) and then taps
// the button it chooses, as injected pointer input at the centre of the button's rectangle read
// from the widget tree. The ad layer's cross-promotion panel ("RecommendFullPanel") is handled
// the same way: closed with its "CloseButton", or every `tapAdEvery`-th time tapped on its
// picture ("DetailImage", the store link). That panel stops game time while it is up, so the
// reading time is counted in unscaled time. Sandbox full-screen adverts are left to the
// sandbox's simulated viewer. With `quitAfterSeconds` >= 0 it presses the back key once that much
// game time has passed and confirms the quit.
//
// While a finger exists, store links are not handed to the system's opener (a simulated player
// must not start a browser): they are printed as "autoplay: store page ... (not opened)".
// Main thread only.
class PanelFinger final : public Behaviour {
public:
    enum class Revive { Never, Always, First };

    Revive revive = Revive::First;
    float readSeconds = 0.6f;        // unscaled seconds a panel is up before the tap
    int tapAdEvery = 3;              // cross-promotion panels: every n-th is tapped (0: never)
    double quitAfterSeconds = -1.0;  // < 0: never quits
    // >= 0: once per attempt, after this many game seconds of play, the run counts an obstacle
    // as absorbed (a steering mistake on purpose, so the revive offer comes up).
    float obstacleAfterSeconds = -1.0f;

    // What the finger did in this process, for the run's summary.
    static inline int revivesOffered = 0;
    static inline int revivesTaken = 0;
    static inline int revivesGranted = 0;

    // The steering player the finger holds while a panel wants a tap (created beside it).
    Ref<AutoPlayer> player;

    static Revive ParseRevive(const std::string& text);
    static PanelFinger* instance;

    PanelFinger();
    ~PanelFinger() override;
    void Start() override;
    void Update() override;
    void LateUpdate() override;

private:
    struct Choice {
        std::string name;  // "" when nothing asks for a tap
        GameObject* button = nullptr;
        bool promotion = false;  // the cross-promotion panel is up
    };
    // A screen of the game scene and its buttons, reached once when the finger starts (the
    // screens are built with the scene and switched on and off, never rebuilt).
    struct Screen {
        Ref<GameObject> panel;
        Ref<GameObject> button;     // QuitOkButton, NoNetWorkCloseButton, ContinueButton
        Ref<GameObject> altButton;  // NoThanksButton on the game-over screen
    };
    // The button to tap now. The cross-promotion panel lies over everything, so it comes first.
    Choice ChooseButton();
    Choice ChoosePromotionButton(GameObject* panelObject);
    void Tap(GameObject* button);
    // Lifts the steering player's finger and disables the player until the panels are gone.
    void HoldPlayer(AutoPlayer* steering, const Choice& choice);

    Screen quit_;       // "QuitPanel"
    Screen noNetwork_;  // "NoNetWorkPage"
    Screen gameOver_;   // "GameOverPanel"
    bool pointerDown_ = false;
    bool backKeyDown_ = false;
    bool quitStarted_ = false;
    Vector2 at_;
    std::string waitingFor_;          // button whose panel is being "read"
    float seenAt_ = 0.0f;             // unscaled seconds
    Ref<GameObject> promotionPanel_;  // the cross-promotion panel last seen, and the choice for it
    bool promotionTapAd_ = false;
    int promotionsSeen_ = 0;
    bool lastReviveUsed_ = false;
    float playSince_ = -1.0f;
    bool mistakeMade_ = false;
    bool holdingPlayer_ = false;
    bool putBack_ = false;  // the player's finger was down when it was lifted
    Vector2 liftedFrom_;
};
