/*
 * Drives the countdown ring and label from one elapsed time, fTimeCount. OnEnable resets the
 * display, then the owner runs startTime, which adds frame time until fCD is reached and calls
 * back.
 */
#include "game/panels/TempTimeTime.h"

#include <cmath>
#include <string>

#include "engine/core/Time.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

TempTimeTime* TempTimeTime::instance = nullptr;

TempTimeTime::TempTimeTime() { instance = this; }
TempTimeTime::~TempTimeTime() {
    if (instance == this) instance = nullptr;
}

void TempTimeTime::OnEnable() {
    if (progressIm) progressIm->SetFillAmount(0.0f);
    // startTime does not zero the count itself; it relies on this or on CloseTime.
    fTimeCount = 0.0f;
    if (progressTx) progressTx->text = std::to_string(RescueTime);
}

Routine TempTimeTime::startTime(std::function<void()> finishCallback) {
    Time::SetTimeScale(1.0f);
    if (progressIm) progressIm->SetFillAmount(1.0f);
    paused = false;
    while (fTimeCount < fCD) {
        // Paused frames add no time, so the count resumes where it stopped.
        if (paused) {
            co_await NextFrame{};
            continue;
        }
        fTimeCount += Time::deltaTime();
        // ">=": a count landing exactly on fCD must still finish (with ">" the loop would end
        // without calling back and the panel would wait forever).
        if (fTimeCount >= fCD) {
            if (progressTx)
                progressTx->text.assign(1, '0');  // assign(): gcc 12 false -Wrestrict on = "0" in coroutines
            if (finishCallback) finishCallback();
            co_await NextFrame{};
        } else {
            if (progressIm) {
                float fill = 1.0f - fTimeCount / fCD;
                progressIm->SetFillAmount(fill);
                if (progressTx) {
                    // Rounds up to whole seconds left: at 1.2 s the fill is 0.76, 0.76 * 5 = 3.8,
                    // and floor plus one shows 4.
                    progressTx->text = std::to_string(
                        static_cast<int>(std::floor(fill * static_cast<float>(RescueTime))) + 1);
                }
            }
            co_await NextFrame{};
        }
    }
}

// A routine still running would count afresh from here, so the owner must stop it too.
void TempTimeTime::CloseTime() { fTimeCount = 0.0f; }
void TempTimeTime::pause() { paused = true; }
void TempTimeTime::resume() { paused = false; }
