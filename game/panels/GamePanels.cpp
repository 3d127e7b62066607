/*
 * Creates the four monetisation panels in code under one canvas, or picks up the set an earlier
 * game scene left behind, and gives the revive and quit panels to the game. Each panel builder
 * makes a dimmed panel, switches it off, adds its behaviour and then the visible widgets. Button
 * callbacks call straight into the behaviours, and the gift panels also receive pointers to the
 * widgets they change at run time. Both gift panels hold the no-network panel's object, so that
 * one has to exist first.
 */
#include "game/panels/GamePanels.h"

#include <string>

#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/flow/GameController.h"
#include "game/panels/PageNoNetWork.h"
#include "game/panels/QuitPanelManager.h"
#include "game/panels/RewardFullGetGift.h"
#include "game/panels/RewardVideoGetGift.h"
#include "game/panels/TempTimeTime.h"
#include "game/panels/VelomarkDontDestory.h"
#include "game/ui/ScreenKit.h"

namespace {

using namespace ScreenKit;

// A ring of the UI atlas; filled rings empty from the top.
UI::Image* Ring(GameObject* go, Color color, bool filled) {
    auto* img = go->AddComponent<UI::Image>();
    img->sprite = UI::Atlas::Ring();
    img->color = color;
    // An unfilled ring serves as the pale track; a filled one is laid over it, and SetFillAmount
    // cuts it to an arc.
    if (filled) {
        img->type = UI::Image::Type::Filled;
        img->fillMethod = UI::Image::FillMethod::Radial360;
        img->fillOrigin = UI::Image::RadialTop;
    }
    return img;
}

PageNoNetWork* BuildNoNetWork(GameObject* root) {
    GameObject* panel = DimPanel("NoNetWorkPage", root);
    panel->SetActive(false);  // before the component: it logs each time it is switched on
    auto* page = panel->AddComponent<PageNoNetWork>();
    GameObject* card = UI::CreateRect("Card", panel, kCenter, {0, 40}, {860, 720});
    Card(card, Color::white(), 60);
    GameObject* icon = UI::CreateRect("Icon", card, {0.5f, 1.0f}, {0, -150}, {170, 170});
    Card(icon, kPink, 85);
    Label(icon, "Mark", "!", 120, Color::white(), true, kCenter, {0, 4}, {150, 150});
    Label(card, "Title", "NO CONNECTION", 76, kNavy, true, kCenter, {0, 40}, {780, 110});
    Label(card, "Message", "Connect to the internet to revive.", 44, kGrey, false, kCenter, {0, -50}, {780, 70});
    // Goes through PageNoNetWork::close and not a bare SetActive(false), because the level has to
    // restart as well.
    Pill(card, "NoNetWorkCloseButton", "OK", kBlue, kCenter, {0, -210}, {480, 140}, [page] { page->close(); });
    return page;
}

QuitPanelManager* BuildQuit(GameObject* root) {
    GameObject* panel = DimPanel("QuitPanel", root);
    // Off before the component is added, since QuitPanelManager reports an opening each time it is
    // enabled.
    panel->SetActive(false);
    auto* quit = panel->AddComponent<QuitPanelManager>();
    GameObject* card = UI::CreateRect("Card", panel, kCenter, {0, 40}, {860, 620});
    Card(card, Color::white(), 60);
    Label(card, "Title", "QUIT GAME?", 84, kNavy, true, kCenter, {0, 150}, {780, 120});
    Label(card, "Message", "Your level is kept for next time.", 44, kGrey, false, kCenter, {0, 50}, {780, 70});
    // Centres at -190 and 190 with a width of 340 put the two buttons at -360 to -20 and 20 to
    // 360, which leaves a gap of 40 between them inside the 860-wide card.
    Pill(card, "QuitCancelButton", "CANCEL", kGreen, kCenter, {-190, -150}, {340, 140},
         [quit] { quit->ClickCancelBtn(); });
    Pill(card, "QuitOkButton", "QUIT", kPink, kCenter, {190, -150}, {340, 140}, [quit] { quit->ClickOKBtn(); });
    return quit;
}

RewardVideoGetGift* BuildRewardVideo(GameObject* root, GameObject* noNetWork) {
    GameObject* panel = DimPanel("RewardVideoPanel", root);
    // RewardVideoGetGift logs a close in OnDisable, so switching the panel off after adding it
    // would report a close of a panel that was not opened.
    panel->SetActive(false);
    auto* gift = panel->AddComponent<RewardVideoGetGift>();
    gift->NoNetWorkPage = noNetWork;

    // The waiting indicator: a card with a ring while the panel looks for a video.
    GameObject* loading = UI::CreateRect("LoadingGo", panel, kCenter, {0, 0}, {620, 520});
    Card(loading, Color::white(), 60);
    GameObject* ring = UI::CreateRect("Ring", loading, kCenter, {0, 70}, {220, 220});
    Ring(ring, Color::FromRgba32(236, 238, 246), false);
    Ring(UI::CreateRect("Arc", ring, kCenter, {}, {220, 220}), kOrange, true)->SetFillAmount(0.3f);
    Label(loading, "Text", "Loading video...", 50, kNavy, true, kCenter, {0, -140}, {560, 80});
    // Stays off until LoadingRewardVideo shows it, so a video that is ready at once plays without
    // the indicator appearing first.
    loading->SetActive(false);
    gift->LoadingGo = loading;
    return gift;
}

RewardFullGetGift* BuildRewardFull(GameObject* root, GameObject* noNetWork) {
    GameObject* panel = DimPanel("RewardFullPanel", root);
    // Off first here too: RewardFullGetGift also logs a close when it is disabled.
    panel->SetActive(false);
    auto* gift = panel->AddComponent<RewardFullGetGift>();
    gift->NoNetWorkPage = noNetWork;
    GameObject* card = UI::CreateRect("Card", panel, kCenter, {0, 40}, {880, 1000});
    Card(card, Color::white(), 60);
    gift->contentText = Label(card, "ContentText", "FREE GIFT", 80, kNavy, true, kCenter, {0, 370}, {800, 110});
    GameObject* giftGo = UI::CreateRect("GiftIm", card, kCenter, {0, 200}, {180, 180});
    gift->GiftIm = Card(giftGo, kOrange, 40);

    GameObject* ring = UI::CreateRect("TempTimeTime", card, kCenter, {0, -60}, {300, 300});
    Ring(ring, Color::FromRgba32(236, 238, 246), false);
    // The panel is still off, so the countdown's OnEnable waits for the first opening; by then
    // progressIm and progressTx below are set and can be reset by it.
    auto* timer = ring->AddComponent<TempTimeTime>();
    timer->progressIm = Ring(UI::CreateRect("Fill", ring, kCenter, {}, {300, 300}), kPink, true);
    // The arc runs anticlockwise from the top, so the empty part grows clockwise like a clock
    // hand: at a fill of 0.75 the quarter from twelve to three o'clock is empty.
    timer->progressIm->fillClockwise = false;
    timer->progressTx = Label(ring, "Seconds", "5", 130, kNavy, true, kCenter, {0, 4}, {240, 180});
    gift->tempTimeTime = timer;

    GameObject* skip = UI::CreateRect("RewardFullSkipButton", card, kCenter, {0, -380}, {420, 90});
    // Fully transparent, so the player sees only the grey label of this button.
    skip->AddComponent<UI::Image>()->color = Color::clear();
    Label(skip, "Label", "Skip", 48, kGrey, false, kCenter, {}, {400, 80});
    skip->AddComponent<UI::Button>()->onClick.AddListener([gift] { gift->ClickSkip(); });
    return gift;
}

}  // namespace

namespace {

// The panels of an earlier game scene: the canvas survives scene loads, so a second game scene
// in the same process (back from the ad test screen) uses it instead of adding another.
GamePanels FindGamePanels() {
    GamePanels p;
    p.root = GameObject::Find(kPanelsCanvasName);
    if (p.root == nullptr) return p;
    // The argument true includes switched-off objects. The panels are normally off, and without it
    // the lookup would miss them and a second canvas would be built.
    p.rewardVideo = p.root->GetComponentInChildren<RewardVideoGetGift>(true);
    p.rewardFull = p.root->GetComponentInChildren<RewardFullGetGift>(true);
    p.noNetWork = p.root->GetComponentInChildren<PageNoNetWork>(true);
    p.quit = p.root->GetComponentInChildren<QuitPanelManager>(true);
    // All or nothing: an incomplete set is returned as an empty one, so the caller needs to test
    // only root and HandToGame can use the panel pointers unchecked.
    if (!p.rewardVideo || !p.rewardFull || !p.noNetWork || !p.quit) return {};
    return p;
}

void HandToGame(const GamePanels& p, GameController* game) {
    if (!game) return;
    game->rewardVideoPanelGo = p.rewardVideo->gameObject();
    game->QuitPanelGo = p.quit->gameObject();
}

}  // namespace

GamePanels BuildGamePanels(GameController* game) {
    if (GamePanels existing = FindGamePanels(); existing.root != nullptr) {
        // The panels outlive the scene but the controller passed in may be a new one, so it needs
        // the pointers again.
        HandToGame(existing, game);
        return existing;
    }
    GamePanels p;
    p.root = GameObject::Create(kPanelsCanvasName);
    auto* canvas = p.root->AddComponent<UI::Canvas>();
    // Sizes and positions in the builders are in these units: a card 860 wide leaves (1080 - 860)
    // / 2 = 110 on each side.
    canvas->referenceResolution = {1080, 1920};
    canvas->sortingOrder = 50;
    // The canvas must survive scene loads, or FindGamePanels would have nothing to find in the
    // next game scene.
    p.root->AddComponent<VelomarkDontDestory>();
    // Being the first sibling, this panel is drawn beneath the gift panels. That works because a
    // gift panel switches itself off whenever it opens this one.
    p.noNetWork = BuildNoNetWork(p.root);
    p.rewardVideo = BuildRewardVideo(p.root, p.noNetWork->gameObject());
    p.rewardFull = BuildRewardFull(p.root, p.noNetWork->gameObject());
    p.quit = BuildQuit(p.root);
    // The quit panel goes over the others (later siblings draw on top).
    HandToGame(p, game);
    return p;
}
