#include "app/PanelFinger.h"

#include <limits>

#include "engine/core/GameObject.h"
#include "game/autoplay/AutoPlayer.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/ui/RectTransform.h"
#include "game/flow/GameController.h"
#include "platform/ads/Sandbox.h"

PanelFinger* PanelFinger::instance = nullptr;

PanelFinger::PanelFinger() { instance = this; }
PanelFinger::~PanelFinger() {
    if (instance == this) instance = nullptr;
}

PanelFinger::Revive PanelFinger::ParseRevive(const std::string& text) {
    if (text == "never") return Revive::Never;
    if (text == "always") return Revive::Always;
    return Revive::First;
}

namespace {
bool Up(const char* name) { return GameObject::Find(name) != nullptr; }
}  // namespace

std::string PanelFinger::ChooseButton() {
    if (Up("QuitPanel")) return "QuitOkButton";
    if (Up("NoNetWorkPage")) return "NoNetWorkCloseButton";
    if (Up("GameOverPanel")) {
        // The game offers the revive once per attempt, at its first obstacle; "always" and
        // "first" therefore take the same offers, "never" declines them.
        return revive == Revive::Never ? "NoThanksButton" : "ContinueButton";
    }
    return {};
}

void PanelFinger::Tap(GameObject* button) {
    auto* rt = button->GetComponent<UI::RectTransform>();
    if (!rt) return;
    Rect2D r = rt->ScreenRect();
    at_ = {r.x + r.width * 0.5f, r.y + r.height * 0.5f};
    Input::InjectPointerDown(at_.x, at_.y);
    pointerDown_ = true;
}

void PanelFinger::Update() {
    if (GameController* g = GameController::instance) {
        if (g->reviveUsed && !lastReviveUsed_) ++revivesGranted;
        lastReviveUsed_ = g->reviveUsed;
        if (g->waitingForTap) {
            playSince_ = -1.0f;
            mistakeMade_ = false;
        } else if (playSince_ < 0 && g->levelState == LevelState::First) {
            playSince_ = Time::time();
        }
        if (obstacleAfterSeconds >= 0 && !mistakeMade_ && playSince_ >= 0 &&
            Time::time() - playSince_ >= obstacleAfterSeconds &&
            (g->levelState == LevelState::First || g->levelState == LevelState::Second)) {
            mistakeMade_ = true;
            GameController::OnObstacleAbsorbed();
        }
    }
    // A tap is a press in one frame and the release in the next.
    if (pointerDown_) {
        Input::InjectPointerUp(at_.x, at_.y);
        pointerDown_ = false;
        return;
    }
    if (backKeyDown_) {
        Input::InjectKey(KeyCode::Escape, false);
        backKeyDown_ = false;
        return;
    }
    if (SandboxAds::Sandbox::ShowingFullScreenAd()) return;  // the simulated viewer acts there
    if (quitAfterSeconds >= 0 && !quitStarted_ && Time::timeAsDouble() >= quitAfterSeconds) {
        quitStarted_ = true;
        Input::InjectKey(KeyCode::Escape, true);
        backKeyDown_ = true;
        return;
    }
    std::string name = ChooseButton();
    // The steering player keeps its finger down while it plays; lift it and hold the player
    // while a panel wants a tap, so the tap is a press of its own.
    AutoPlayer* player = FindObjectOfType<AutoPlayer>();
    if (!name.empty() && player && player->enabled()) {
        Vector3 p = Input::mousePosition();
        Input::InjectPointerUp(p.x, p.y);
        player->SetEnabled(false);
        holdingPlayer_ = true;
        return;
    }
    if (name.empty() && holdingPlayer_ && player) {
        player->SetEnabled(true);
        holdingPlayer_ = false;
    }
    if (name != waitingFor_) {
        waitingFor_ = name;
        seenAt_ = Time::time();
        return;
    }
    if (name.empty() || Time::time() - seenAt_ < readSeconds) return;
    GameObject* button = GameObject::Find(name);
    if (!button) return;
    if (name == "ContinueButton") ++revivesTaken;
    if (name == "ContinueButton" || name == "NoThanksButton") ++revivesOffered;
    Tap(button);
    // One tap per appearance: a panel that stays up (the decline waits for its interstitial) is
    // not tapped again until another panel, or none, has been seen.
    seenAt_ = std::numeric_limits<float>::infinity();
}
