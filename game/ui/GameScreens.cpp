/*
 * Builds the game's canvas in code and fills UIController's fields with the texts, images and
 * panels it drives. BuildGameScreens adds the controller first and then runs one builder per
 * screen, whose buttons call back into that controller. Creation order is also stacking order:
 * later siblings lie on top, which the menu's press area and the flash rely on. The loading panel
 * is separate, registered as a prefab with a canvas of its own.
 */
#include "game/ui/GameScreens.h"

#include <string>
#include <utility>

#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Transform.h"
#include "engine/services/Resources.h"
#include "engine/ui/Animator.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasControl.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/ui/AnimationCalbackHandler.h"
#include "game/ui/ConfettiBurst.h"
#include "game/ui/DelayedObjectDisabler.h"
#include "game/ui/LoadingPanel.h"
#include "game/ui/ScreenFlash.h"
#include "game/ui/ScreenKit.h"
#include "game/ui/UIController.h"

namespace {

using namespace ScreenKit;

// Kept in a static, so the name survives scene loads. It stays empty until SetDeveloperScene is
// called, which the Ads button checks.
std::string& DeveloperScene() {
    static std::string name;
    return name;
}

Vector2 Center() { return kCenter; }

// Current-level circle, two stage bars, next-level circle: the strip at the top while playing.
void BuildProgress(GameObject* root, UIController* ui) {
    // The pieces fill the 940 units evenly: the bubbles end at -470 and 470, and the bars, from 18
    // to 314 on either side, leave gaps of 36 between each other and to the bubbles. Change one
    // width and the offsets need recomputing.
    GameObject* bar = UI::CreateRect("LevelProgress", root, {0.5f, 1.0f}, {0, -170}, {940, 120});
    auto bubble = [&](const char* name, float x, Color fill, Color text) {
        GameObject* c = UI::CreateRect(name, bar, Center(), {x, 0}, {120, 120});
        // A corner radius of half the 120 unit side turns the card into a circle.
        Card(c, fill, 60);
        UI::Text* t = Label(c, "Text", "1", 58, text, true, Center(), {0, 2}, {104, 104});
        return t;
    };
    ui->currentLevelText = bubble("CurrentLevel", -410, kOrange, Color::white());
    ui->nextLevelText = bubble("NextLevel", 410, Color::white(), kOrange);
    auto stage = [&](const char* name, float x) {
        GameObject* track = UI::CreateRect(name, bar, Center(), {x, 0}, {296, 38});
        Card(track, {1, 1, 1, 0.7f}, 19, false)->shadow = true;
        GameObject* fillGo = UI::CreateStretchedRect("Fill", track);
        UI::Image* fill = Card(fillGo, kOrange, 19, false);
        // As a filled image the bar is cut off at the fill amount while its rectangle stays put,
        // so the controller sets one number from 0 to 1.
        fill->type = UI::Image::Type::Filled;
        fill->fillMethod = UI::Image::FillMethod::Horizontal;
        fill->SetFillAmount(0);
        return fill;
    };
    ui->firstStageFillImage = stage("FirstStageBar", -166);
    ui->secondStageFillImage = stage("SecondStageBar", 166);
    // The helper calls both objects "Fill"; they get distinct names so that they can be told apart
    // by name.
    ui->firstStageFillImage->gameObject()->SetName("FirstStageFill");
    ui->secondStageFillImage->gameObject()->SetName("SecondStageFill");
}

void BuildMenu(GameObject* root, UIController* ui) {
    GameObject* menu = UI::CreateStretchedRect("MenuPanel", root);
    // Gives the menu one common alpha, so it can fade as a whole instead of graphic by graphic.
    menu->AddComponent<UI::CanvasGroup>();
    ui->menuPanel = menu;

    // The press area behind everything else of the menu: a press anywhere that is not on a
    // developer button starts play (on the way down, as a finger expects).
    GameObject* press = UI::CreateStretchedRect("TapToPlayButton", menu);
    // Invisible but needed: the press is caught by a graphic, and the bare rectangle has none.
    press->AddComponent<UI::Image>()->color = Color::clear();
    // The lambdas in this file hold a plain pointer to the controller. It sits on the canvas root
    // above these objects, so it lives as long as they do.
    press->AddComponent<UI::EventTrigger>()->pointerDown.AddListener([ui] { ui->TapToPlayButton(); });

    UI::Text* title = Label(menu, "Title", "SINKHOLE", 150, kOrange, true, {0.5f, 1.0f}, {0, -420}, {1000, 180});
    title->shadowColor = {0.55f, 0.2f, 0.05f, 0.45f};
    title->shadowOffset = {0, -8};
    Label(menu, "Subtitle", "Swallow everything. Dodge the red!", 46, {kNavy.r, kNavy.g, kNavy.b, 0.75f}, false,
          {0.5f, 1.0f}, {0, -540}, {960, 70});

    GameObject* hint = UI::CreateRect("Hint", menu, {0.5f, 0.0f}, {0, 420}, {720, 130});
    UI::Image* hintCard = Card(hint, {1, 1, 1, 0.94f}, 65);
    // The card lies in front of the press area; as a raycast target it would catch the press
    // itself, and touching the hint would not start play.
    hintCard->raycastTarget = false;
    Label(hint, "Text", "DRAG TO PLAY", 58, kNavy, true, Center(), {0, 2}, {660, 110});

    struct Dev {
        const char* name;
        const char* label;
        Color color;
        // A pointer to a member function, so the table can pair each button with its action and
        // one loop can build the row.
        void (UIController::*handler)();
    };
    const Dev devs[] = {
        {"FirstLevelButton", "First", kPurple, &UIController::FirstLevelButton},
        {"PrevLevelButton", "Prev", kBlue, &UIController::PrevLevelButton},
        {"NextLevelButton", "Next", kBlue, &UIController::NextLevelButton},
        {"ChangeColorButton", "Colour", kPink, &UIController::ChangeColorButton},
        {"NextStageButton", "Stage 2", kGreen, &UIController::NextStageButton},
    };
    GameObject* row = UI::CreateRect("DeveloperButtons", menu, {0.5f, 0.0f}, {0, 190}, {1040, 100});
    for (int i = 0; i < 5; ++i) {
        // Copied out of the table because the table is a local that is gone by the time the button
        // is pressed.
        auto handler = devs[i].handler;
        // Centres are 205 apart around the middle: -410, -205, 0, 205 and 410. At a width of 188
        // this leaves gaps of 17, and the outer edges at 504 stay inside the row's half width of
        // 520.
        Pill(
            row, devs[i].name, devs[i].label, devs[i].color, Center(), {(static_cast<float>(i) - 2.0f) * 205.0f, 0},
            {188, 92}, [ui, handler] { (ui->*handler)(); }, 38);
    }
    // Developer: the ad test screen, a scene of its own that the app registers (SetDeveloperScene).
    Pill(
        menu, "AdTestButton", "Ads", kGrey, {1.0f, 1.0f}, {-120, -60}, {180, 84},
        [] {
            // Tested when pressed, not when built, so the app may name the scene after the menu
            // exists.
            if (DeveloperScene().empty()) {
                Debug::LogWarning("Ads button: no developer scene; the app names it with SetDeveloperScene()");
                return;
            }
            SceneManager::LoadScene(DeveloperScene());
        },
        38);

    // Hide: fade out while drifting up a little, then the end event.
    auto* animator = menu->AddComponent<UI::Animator>();
    // Has no keys, so the menu rests unchanged until it is told to hide.
    UI::AnimationClip idle;
    idle.name = "Idle";
    UI::AnimationClip hide;
    hide.name = "Hide";
    hide.length = 0.35f;
    hide.alpha = {{0, 1}, {0.35f, 0}};
    hide.offsetY = {{0, 0}, {0.35f, 80}};
    // The event sits at the clip's last moment, when alpha has reached 0. Its name has to match
    // the string that AnimationCalbackHandler compares; with another name OnMenuHiden would not
    // run.
    hide.events.push_back({0.35f, "AnimationCallback"});
    animator->AddState(idle);
    animator->AddState(hide);
    animator->SetDefaultState("Idle");
    animator->AddTransition("Idle", "Hide", "Hide");
    ui->menuPanelAnimator = animator;
    // Added to the animator's own object, since that is where its events are delivered. Hiding
    // thus runs from the clip's event through the handler to OnMenuHiden.
    menu->AddComponent<AnimationCalbackHandler>()->callback.push_back([ui] { ui->OnMenuHiden(); });
}

void BuildLevelCompleted(GameObject* root, UIController* ui) {
    GameObject* panel = DimPanel("LevelCompletedPanel", root, {0.1f, 0.12f, 0.3f, 0.28f});
    GameObject* card = UI::CreateRect("Card", panel, Center(), {0, 80}, {860, 560});
    Card(card, Color::white(), 56);
    for (int i = 0; i < 3; ++i) {
        // The middle star is a quarter larger, 137.5 instead of 110, and sits 30 units higher. The
        // radius grows by the same factor, so the shape stays round.
        float big = i == 1 ? 1.25f : 1.0f;
        GameObject* star = UI::CreateRect("Star", card, {0.5f, 1.0f},
                                          {(static_cast<float>(i) - 1) * 170.0f, i == 1 ? 10.0f : -20.0f},
                                          {110 * big, 110 * big});
        Card(star, kYellow, 55 * big)->shadowOffset = {0, -5};
    }
    Label(card, "Title", "LEVEL COMPLETE!", 92, kOrange, true, Center(), {0, 20}, {800, 130});
    Label(card, "Subtitle", "Everything swallowed", 48, kGrey, false, Center(), {0, -100}, {780, 70});
    // Switched off once complete. The controller keeps the pointer and uses it to show the panel.
    panel->SetActive(false);
    ui->levelCompletedPanel = panel;

    // A child of the canvas rather than of the panel, so it covers the full screen and switches on
    // and off independently.
    GameObject* confetti = UI::CreateStretchedRect("LevelCompletedParticle", root);
    confetti->AddComponent<ConfettiBurst>();
    // Equal to ConfettiBurst's default lifetime, so the object goes off as the last piece has
    // faded. A longer lifetime needs a longer delay, or the burst is cut short.
    confetti->AddComponent<DelayedObjectDisabler>()->delay = 2.6f;
    confetti->SetActive(false);
    ui->levelCompletedParticle = confetti;
}

void BuildGameOver(GameObject* root, UIController* ui) {
    GameObject* panel = DimPanel("GameOverPanel", root);
    GameObject* card = UI::CreateRect("Card", panel, Center(), {0, 40}, {880, 1060});
    Card(card, Color::white(), 60);
    ui->gameOverStageText = Label(card, "GameOverStageText", "STAGE 1", 84, kNavy, true, {0.5f, 1.0f}, {0, -110},
                                  {800, 110});
    Label(card, "Question", "Continue?", 52, kGrey, false, {0.5f, 1.0f}, {0, -205}, {800, 70});

    GameObject* ring = UI::CreateRect("CountDown", card, Center(), {0, 60}, {400, 400});
    auto* back = ring->AddComponent<UI::Image>();
    back->sprite = UI::Atlas::Ring();
    back->color = Color::FromRgba32(236, 238, 246);
    // Stretched over the grey ring with the same sprite, so the grey shows through wherever the
    // coloured ring has been emptied.
    GameObject* fillGo = UI::CreateStretchedRect("CountDownFill", ring);
    auto* fill = fillGo->AddComponent<UI::Image>();
    fill->sprite = UI::Atlas::Ring();
    fill->color = kPink;
    fill->type = UI::Image::Type::Filled;
    fill->fillMethod = UI::Image::FillMethod::Radial360;
    fill->fillOrigin = UI::Image::RadialTop;
    fill->fillClockwise = false;  // the ring empties clockwise from the top
    ui->countDownFillImage = fill;
    ui->countDownText = Label(ring, "CountDownText", "5", 170, kNavy, true, Center(), {0, 4}, {300, 220});

    ui->continueButton = Pill(
        card, "ContinueButton", "\u25B6  CONTINUE", kGreen, Center(), {0, -290}, {600, 150},
        [ui] { ui->ContinueButton(); }, 62);
    GameObject* no = UI::CreateRect("NoThanksButton", card, Center(), {0, -440}, {420, 90});
    // Transparent, but it makes the whole 420 by 90 area pressable, not just the letters.
    no->AddComponent<UI::Image>()->color = Color::clear();
    Label(no, "Label", "No thanks", 48, kGrey, false, Center(), {}, {400, 80});
    no->AddComponent<UI::Button>()->onClick.AddListener([ui] { ui->NoThanksButton(); });
    panel->SetActive(false);
    ui->gameOverPanel = panel;
}

}  // namespace

UIController* BuildGameScreens(GameObject* parent) {
    // Done ahead of the duplicate check, so the loading panel is available whichever way this call
    // ends.
    RegisterLoadingPanelPrefab();
    // Created before the check because its scene tells which scene is being built: screens left
    // over from another scene do not count as existing.
    GameObject* root = GameObject::Create("GameCanvas", parent);
    // One set of screens per scene: a second call (two builders both adding them) would leave
    // the first menu on screen for ever, since the static operations reach only the newest.
    if (UIController* existing = UIController::instance; existing && existing->gameObject()->scene() == root->scene()) {
        Debug::LogWarning("BuildGameScreens: this scene has its screens already; the second call is ignored");
        Object::Destroy(root);
        return existing;
    }
    auto* canvas = root->AddComponent<UI::Canvas>();
    canvas->referenceResolution = {1080, 1920};
    // Weighs width and height equally when scaling. On a 1080 by 1920 screen one unit is one
    // pixel.
    canvas->matchWidthOrHeight = 0.5f;
    // Added before the builders run, because they write straight into its fields.
    auto* ui = root->AddComponent<UIController>();
    BuildProgress(root, ui);
    BuildMenu(root, ui);
    BuildLevelCompleted(root, ui);
    BuildGameOver(root, ui);

    GameObject* flash = UI::CreateStretchedRect("ObstacleFlash", root);
    auto* flashImage = flash->AddComponent<UI::Image>();
    // The flash is created last and covers the whole canvas; as a raycast target it would take the
    // presses meant for the buttons below.
    flashImage->raycastTarget = false;
    root->AddComponent<ScreenFlash>()->image = flashImage;
    return ui;
}

void SetDeveloperScene(std::string sceneName) { DeveloperScene() = std::move(sceneName); }

void RegisterLoadingPanelPrefab() {
    // Registered prefabs outlast a scene, so a rebuilt game scene finds the entry and leaves it
    // alone.
    if (Resources::HasPrefab("Prefab/LoadingPanel")) return;
    // Captures nothing, so it can run long after the scene that registered it is gone.
    Resources::RegisterPrefab("Prefab/LoadingPanel", [](GameObject* parent) {
        GameObject* root = GameObject::Create("LoadingPanel", parent);
        root->AddComponent<UI::Canvas>();
        root->AddComponent<UI::CanvasControl>();
        auto* panel = root->AddComponent<LoadingPanel>();

        GameObject* bg = UI::CreateStretchedRect("Background", root);
        bg->AddComponent<UI::Image>()->color = Color::FromRgba32(92, 190, 255);
        GameObject* glow = UI::CreateRect("Glow", root, Center(), {0, 380}, {900, 900});
        auto* g = Card(glow, {1, 1, 1, 0.16f}, 450, false);
        g->raycastTarget = false;

        GameObject* hole = UI::CreateRect("Hole", root, Center(), {0, 380}, {300, 300});
        Card(hole, kNavy, 150)->shadowColor = {0, 0, 0, 0.25f};
        GameObject* rim = UI::CreateRect("Rim", hole, Center(), {}, {300, 300});
        auto* rimImg = rim->AddComponent<UI::Image>();
        rimImg->sprite = UI::Atlas::Ring();
        rimImg->color = {1, 1, 1, 0.9f};

        UI::Text* title = Label(root, "Title", "SINKHOLE", 140, Color::white(), true, Center(), {0, 60}, {1000, 170});
        title->shadowColor = kTextShadow;
        title->shadowOffset = {0, -7};

        GameObject* track = UI::CreateRect("Track", root, Center(), {0, -420}, {780, 52});
        Card(track, {1, 1, 1, 0.35f}, 26, false);
        // Widened from the left edge: pivot and anchors at the track's left middle.
        GameObject* fillGo = UI::CreateRect("Fill", track, {0.0f, 0.5f}, {0, 0}, {780, 52});
        // With the pivot on the left edge, changing the width moves the right end alone: 390 of
        // the 780 units fills the left half of the track.
        fillGo->GetComponent<UI::RectTransform>()->pivot = {0.0f, 0.5f};
        // The bar's width is what changes here, not a fill amount, so its rounded right end stays
        // visible while it grows.
        panel->fillImage = Card(fillGo, kYellow, 26, false);
        panel->text = Label(root, "Percent", "0%", 50, Color::white(), true, Center(), {0, -510}, {400, 80});
        panel->text->shadowColor = kTextShadow;
        Label(root, "Hint", "Loading...", 40, {1, 1, 1, 0.85f}, false, Center(), {0, -590}, {600, 60});
        return root;
    });
}
