#include "app/PanelFinger.h"

#include <cstdio>
#include <limits>

#include "adsdk/recommend/RecommendFullPanel.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/services/Application.h"
#include "engine/ui/RectTransform.h"
#include "game/autoplay/AutoPlayer.h"
#include "game/flow/GameController.h"
#include "game/panels/RewardVideoGetGift.h"
#include "game/ui/UIController.h"
#include "platform/ads/Sandbox.h"

PanelFinger* PanelFinger::instance = nullptr;

PanelFinger::PanelFinger() {
    instance = this;
    Application::SetUrlLauncher([](const std::string& url) {
        std::printf("autoplay: store page %s (not opened)\n", url.c_str());
        std::fflush(stdout);
        return true;
    });
}

PanelFinger::~PanelFinger() {
    // A finger of the next scene may already be in place; the launcher is then still in use.
    if (instance == this) {
        instance = nullptr;
        Application::SetUrlLauncher({});
    }
}

PanelFinger::Revive PanelFinger::ParseRevive(const std::string& text) {
    if (text == "never") return Revive::Never;
    if (text == "always") return Revive::Always;
    return Revive::First;
}

namespace {
bool Up(const GameObject* object) { return object && object->activeInHierarchy(); }
bool Up(const Ref<GameObject>& object) { return Up(object.get()); }

GameObject* Named(GameObject* root, const char* name) {
    if (!root) return nullptr;
    Transform* t = root->transform()->Find(name);
    return t ? t->gameObject() : nullptr;
}
}  // namespace

void PanelFinger::Start() {
    // The screens are reached once through the game's own references; the frames only read them.
    if (GameController* g = GameController::instance) {
        quit_.panel = g->QuitPanelGo;
        if (GameObject* reviveGo = g->rewardVideoPanelGo.get()) {
            if (auto* revivePanel = reviveGo->GetComponent<RewardVideoGetGift>())
                noNetwork_.panel = revivePanel->NoNetWorkPage;
        }
    }
    if (UIController* ui = UIController::instance) gameOver_.panel = ui->gameOverPanel;
    quit_.button = Named(quit_.panel.get(), "Card/QuitOkButton");
    noNetwork_.button = Named(noNetwork_.panel.get(), "Card/NoNetWorkCloseButton");
    gameOver_.button = Named(gameOver_.panel.get(), "Card/ContinueButton");
    gameOver_.altButton = Named(gameOver_.panel.get(), "Card/NoThanksButton");
}

PanelFinger::Choice PanelFinger::ChoosePromotionButton(GameObject* panelObject) {
    if (promotionPanel_.get() != panelObject) {
        // A new appearance: decide once whether this one is tapped or closed.
        promotionPanel_ = panelObject;
        ++promotionsSeen_;
        promotionTapAd_ = tapAdEvery > 0 && promotionsSeen_ % tapAdEvery == 0;
    }
    auto* panel = panelObject->GetComponent<VelomarkAds::RecommendFullPanel>();
    if (!panel) return {"", nullptr, true};
    GameObject* layout = nullptr;
    for (GameObject* candidate : {panel->portrait, panel->landScape}) {
        if (candidate && candidate->activeInHierarchy()) layout = candidate;
    }
    if (!layout) return {"", nullptr, true};
    const char* name = promotionTapAd_ ? "DetailImage" : "CloseButton";
    Transform* button = layout->transform()->Find(name);
    if (!button || !button->gameObject()->activeInHierarchy()) return {"", nullptr, true};
    return {name, button->gameObject(), true};
}

PanelFinger::Choice PanelFinger::ChooseButton() {
    if (auto* promotion = Registry<VelomarkAds::RecommendFullPanel>::FirstActive()) {
        return ChoosePromotionButton(promotion->gameObject());
    }
    const char* name = nullptr;
    const Ref<GameObject>* button = nullptr;
    if (Up(quit_.panel)) {
        name = "QuitOkButton";
        button = &quit_.button;
    } else if (Up(noNetwork_.panel)) {
        name = "NoNetWorkCloseButton";
        button = &noNetwork_.button;
    } else if (Up(gameOver_.panel)) {
        // The game offers the revive once per attempt, at its first obstacle; "always" and
        // "first" therefore take the same offers, "never" declines them.
        const bool decline = revive == Revive::Never;
        name = decline ? "NoThanksButton" : "ContinueButton";
        button = decline ? &gameOver_.altButton : &gameOver_.button;
    }
    if (!name) return {};
    return {name, Up(*button) ? button->get() : nullptr};
}

void PanelFinger::Tap(GameObject* button) {
    auto* rt = button->GetComponent<UI::RectTransform>();
    if (!rt) return;
    Rect2D r = rt->ScreenRect();
    at_ = {r.x + r.width * 0.5f, r.y + r.height * 0.5f};
    Input::InjectPointerDown(at_.x, at_.y);
    pointerDown_ = true;
}

void PanelFinger::HoldPlayer(AutoPlayer* steering, const Choice& choice) {
    const Vector3 p = Input::mousePosition();
    putBack_ = Input::GetMouseButton(0);
    liftedFrom_ = {p.x, p.y};
    // A press of the player may have landed on the cross-promotion panel's picture; lifting the
    // finger there would be a tap on the ad. The panel's backdrop corner takes no taps.
    const Vector2 liftAt = choice.promotion ? Vector2{1.0f, 1.0f} : liftedFrom_;
    Input::InjectPointerUp(liftAt.x, liftAt.y);
    steering->SetEnabled(false);
    holdingPlayer_ = true;
}

void PanelFinger::LateUpdate() {
    // Panels put up during Update or by routines (the cross-promotion panel comes from a picture
    // read) are seen here, before the player's next Update could press on them.
    if (pointerDown_ || backKeyDown_) return;
    AutoPlayer* steering = player.get();
    if (!steering || !Up(steering->gameObject()) || !steering->enabled()) return;
    const Choice choice = ChooseButton();
    if (!choice.name.empty()) HoldPlayer(steering, choice);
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
    const Choice choice = ChooseButton();
    const std::string& name = choice.name;
    // The steering player keeps its finger down while it plays (and on the start area while the
    // game waits for a tap); lift it and hold the player while a panel wants a tap, so the tap is
    // a press of its own. The player still believes its finger is down, so it is put back where
    // it was once the panels are gone: a player left "pressed" with the pointer up would never
    // press the start area again.
    AutoPlayer* steering = player && Up(player->gameObject()) ? player.get() : nullptr;
    if (!name.empty() && steering && steering->enabled()) {
        HoldPlayer(steering, choice);
        return;
    }
    if (name.empty() && holdingPlayer_ && steering) {
        steering->SetEnabled(true);
        holdingPlayer_ = false;
        if (putBack_) Input::InjectPointerDown(liftedFrom_.x, liftedFrom_.y);
        putBack_ = false;
    }
    // Reading takes real time: the cross-promotion panel holds game time at zero while it is up.
    if (name != waitingFor_) {
        waitingFor_ = name;
        seenAt_ = Time::unscaledTime();
        return;
    }
    if (name.empty() || Time::unscaledTime() - seenAt_ < readSeconds) return;
    GameObject* button = choice.button;
    if (!button) return;
    if (name == "ContinueButton") ++revivesTaken;
    if (name == "ContinueButton" || name == "NoThanksButton") ++revivesOffered;
    if (name == "CloseButton" || name == "DetailImage") {
        std::printf("autoplay: cross-promotion panel %s\n", name == "CloseButton" ? "closed" : "tapped");
        std::fflush(stdout);
    }
    Tap(button);
    // One tap per appearance: a panel that stays up (the decline waits for its interstitial) is
    // not tapped again until another panel, or none, has been seen.
    seenAt_ = std::numeric_limits<float>::infinity();
}
