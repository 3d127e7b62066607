#pragma once

#include <functional>

#include "engine/core/Behaviour.h"

namespace UI {
class Image;
class Text;
}  // namespace UI

// The five-second countdown of the rewarded-interstitial panel: a ring that empties and a label
// that reads 5, 4, 3, 2, 1 and "0" in the frame the time is up. The routine startTime is run by
// the panel that owns the countdown (so closing the panel ends it). Main thread only.
class TempTimeTime final : public Behaviour {
public:
    int RescueTime = 5;       // the number shown at the start
    float fTimeCount = 0.0f;  // elapsed seconds (scaled game time)
    float fCD = 5.0f;         // countdown length, seconds
    UI::Text* progressTx = nullptr;
    UI::Image* progressIm = nullptr;  // fill 1 -> 0
    // The last one created; a raw pointer is safe: cleared by its destructor.
    static TempTimeTime* instance;
    bool paused = false;

    TempTimeTime();
    ~TempTimeTime() override;

    void OnEnable() override;

    // Counts down once per frame; calls `finishCallback` in the frame fTimeCount passes fCD.
    // Sets the engine's time scale to 1 first (the countdown must run even after a pause).
    Routine startTime(std::function<void()> finishCallback);
    // Back to zero elapsed time (the owner stops the routine itself).
    void CloseTime();
    void pause();
    void resume();
};
