/*
 * Shows a full-screen image at peak alpha and fades it out. Play acts on the current instance,
 * rewinds its age and enables it, so a call during a flash restarts the fade; Update then lowers
 * the alpha until the time is up.
 */
#include "game/ui/ScreenFlash.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/ui/Image.h"

ScreenFlash* ScreenFlash::instance = nullptr;

void ScreenFlash::Awake() {
    instance = this;
    if (image) image->gameObject()->SetActive(false);
    SetEnabled(false);
}

void ScreenFlash::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void ScreenFlash::Play() {
    ScreenFlash* f = instance;
    if (!f || !f->image) return;
    f->age_ = 0;
    f->image->color = Color{f->color.r, f->color.g, f->color.b, f->peakAlpha};
    f->image->gameObject()->SetActive(true);
    f->SetEnabled(true);
}

float ScreenFlash::alpha() const { return image && image->gameObject()->activeSelf() ? image->color.a : 0.0f; }

void ScreenFlash::Update() {
    age_ += Time::deltaTime();
    // A duration of 0 or less ends the flash on the first update, without dividing.
    const float left = duration > 0 ? std::clamp(1.0f - age_ / duration, 0.0f, 1.0f) : 0.0f;
    if (!image || left <= 0.0f) {
        if (image) image->gameObject()->SetActive(false);
        SetEnabled(false);
        return;
    }
    // With the defaults, 0.25 s in: left is 0.5, alpha 0.5 × 0.25 = 0.125.
    image->color.a = peakAlpha * left * left;  // quick at first, then easing out
}
