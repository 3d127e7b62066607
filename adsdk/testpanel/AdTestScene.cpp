/*
 * Builds the ad test screen's widget tree and registers it as a scene. Register installs a loader
 * that reads the settings file and passes the result, or empty settings if reading fails, to
 * Build. Build creates the canvas, then the AdTestPanel component, then the widgets, because the
 * buttons' listeners call the panel's member functions through its pointer. In return the panel
 * receives the meter text, the status text and the corner button, which it updates while the
 * screen runs.
 */
#include "adsdk/testpanel/AdTestScene.h"

#include <functional>
#include <utility>

#include "adsdk/testpanel/AdTestPanel.h"
#include "adsdk/testpanel/AdTestSettings.h"
#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace VelomarkAds {
namespace {

// A plain developer look: slate background, dark cards, one accent per kind of action.
const Color kBackground = Color::FromRgba32(24, 27, 38);
const Color kCard = Color::FromRgba32(38, 43, 60);
const Color kInk = Color::FromRgba32(226, 230, 240);
const Color kMuted = Color::FromRgba32(140, 148, 172);
const Color kLoad = Color::FromRgba32(70, 110, 200);
const Color kCheck = Color::FromRgba32(80, 90, 120);
const Color kShow = Color::FromRgba32(40, 160, 110);
const Color kHide = Color::FromRgba32(190, 80, 80);

constexpr float kRowHeight = 120;  // reference units of the 1080 × 1920 canvas
// Rows repeat every 120 + 18 = 138 units.
constexpr float kRowGap = 18;
constexpr float kLabelWidth = 250;
constexpr float kButtonGap = 16;
constexpr float kMargin = 40;

// Returns the component so that callers can make it bold or hand it to the panel.
UI::Text* TextOn(GameObject* go, std::string text, float size, Color color, UI::TextAnchor alignment) {
    auto* t = go->AddComponent<UI::Text>();
    t->text = std::move(text);
    t->fontSize = size;
    t->color = color;
    t->alignment = alignment;
    return t;
}

UI::Image* Rounded(GameObject* go, Color color, float radius) {
    auto* image = go->AddComponent<UI::Image>();
    image->color = color;
    image->cornerRadius = radius;
    return image;
}

// Describes one button of a row. The handler is a pointer to a member function, so it must take no
// arguments and return nothing, as the panel's button handlers do.
struct Action {
    const char* name;  // object name, e.g. "LoadInterstitialButton"
    const char* label;
    Color color;
    void (AdTestPanel::*handler)();
};

// One row under the top of `parent`: a caption, then its buttons sharing the remaining width.
void Row(GameObject* parent, int index, const char* caption, std::initializer_list<Action> actions, AdTestPanel* panel,
         float width) {
    // Negative because rows hang down from the parent's top edge: index 2 gives -276.
    const float y = -(static_cast<float>(index) * (kRowHeight + kRowGap));
    std::string rowName = caption;
    // Only the object's name loses its spaces, so "Reward Full" becomes "RewardFullRow"; the
    // visible caption keeps them.
    std::erase(rowName, ' ');
    GameObject* row = UI::CreateRect(rowName + "Row", parent, {0, 1}, {0, 1}, {kMargin, y}, {width, kRowHeight});
    // The card is decoration and takes no taps; the buttons on it do.
    Rounded(row, kCard, 24)->raycastTarget = false;
    TextOn(UI::CreateRect("Caption", row, {0, 0.5f}, {0, 0.5f}, {28, 0}, {kLabelWidth - 36, kRowHeight}), caption, 40,
           kInk, UI::TextAnchor::MiddleLeft)
        ->bold = true;
    const float count = static_cast<float>(actions.size());
    // There is one gap before each button and one after the last, hence count + 1. At width 1000,
    // three buttons get (1000 - 250 - 64) / 3, about 228.7 each, two get 351 and a single one 718.
    // The list needs at least one action, since its size is the divisor.
    const float buttonWidth = (width - kLabelWidth - kButtonGap * (count + 1)) / count;
    float x = kLabelWidth + kButtonGap;
    for (const Action& action : actions) {
        GameObject* go = UI::CreateRect(action.name, row, {0, 0.5f}, {0, 0.5f}, {x, 0}, {buttonWidth, kRowHeight - 28});
        Rounded(go, action.color, 18);
        TextOn(UI::CreateRect("Label", go, {0.5f, 0.5f}, {0.5f, 0.5f}, {}, {buttonWidth - 16, kRowHeight - 40}),
               action.label, 36, Color::white(), UI::TextAnchor::MiddleCenter);
        // Copied out of the list, whose elements are gone soon after Row returns, while the button
        // keeps its listener for as long as it exists.
        auto handler = action.handler;
        go->AddComponent<UI::Button>()->onClick.AddListener([panel, handler] { (panel->*handler)(); });
        x += buttonWidth + kButtonGap;
    }
}

}  // namespace

namespace AdTestScene {

// An empty backScene leaves out the back button. The returned pointer refers to the component on
// the "AdTestPanel" object, already wired to its widgets.
AdTestPanel* Build(const AdTestSettings& settings, const std::string& backScene) {
    GameObject* canvasGo = GameObject::Create("AdTestCanvas");
    auto* canvas = canvasGo->AddComponent<UI::Canvas>();
    canvas->referenceResolution = {1080, 1920};
    GameObject* background = UI::CreateRect("Background", canvasGo, {0, 0}, {0, 0}, {}, {});
    // CreateRect has already added the RectTransform, so it is fetched here, whereas the panel's
    // object comes from plain Create and must add its own. Stretching replaces the empty position
    // and size given above.
    background->GetComponent<UI::RectTransform>()->Stretch();
    background->AddComponent<UI::Image>()->color = kBackground;

    // The panel's object comes after the widgets' in the tree but is created first, so the
    // buttons can bind to it; its Start (the set-up) runs on the first frame either way.
    GameObject* panelGo = GameObject::Create("AdTestPanel", canvasGo);
    panelGo->AddComponent<UI::RectTransform>()->Stretch();
    auto* panel = panelGo->AddComponent<AdTestPanel>();
    // The panel's Start reads these three values, so they must be set before the first frame. They
    // are copies, and settings need not outlive this call.
    panel->testDevices = settings.testDevices;
    panel->termsUrl = settings.termsUrl;
    panel->privacyUrl = settings.privacyUrl;

    // 1080 - 2 * 40 = 1000 units, shared by the status line, the rows and the back button.
    const float width = 1080 - 2 * kMargin;
    TextOn(UI::CreateRect("Title", panelGo, {0, 1}, {0, 1}, {kMargin, -50}, {600, 90}), "Ad Test", 72, kInk,
           UI::TextAnchor::MiddleLeft)
        ->bold = true;
    // Starts empty; the panel's FixedUpdate fills it, and hides this object when the meter is
    // switched off.
    panel->fpsMeter = TextOn(UI::CreateRect("FpsMeter", panelGo, {0, 1}, {0, 1}, {kMargin, -145}, {640, 56}), "", 36,
                             kMuted, UI::TextAnchor::MiddleLeft);

    GameObject* status = UI::CreateRect("StatusLine", panelGo, {0, 1}, {0, 1}, {kMargin, -250}, {width, 110});
    Rounded(status, Color::FromRgba32(14, 16, 24), 20)->raycastTarget = false;
    // Report and the rewarded-video callback write their results here. The text is 48 units
    // narrower than the dark box, which leaves 24 on each side.
    panel->statusText = TextOn(UI::CreateRect("StatusText", status, {0.5f, 0.5f}, {0.5f, 0.5f}, {}, {width - 48, 90}),
                               "", 44, Color::FromRgba32(120, 230, 160), UI::TextAnchor::MiddleLeft);

    // Starts at x 0 and spans the full 1080, because Row adds the left margin itself. The eight
    // rows below need 7 * 138 + 120 = 1086 of the 1400 units, so two more would fit inside this
    // area.
    GameObject* rows = UI::CreateRect("Formats", panelGo, {0, 1}, {0, 1}, {0, -400}, {1080, 1400});
    using P = AdTestPanel;
    Row(rows, 0, "Interstitial",
        {{"LoadInterstitialButton", "Load", kLoad, &P::RequestAndLoadInterstitialAd},
         {"CheckInterstitialButton", "Check", kCheck, &P::CheckInterstitialAdLoad},
         {"ShowInterstitialButton", "Show", kShow, &P::ShowInterstitialAd}},
        panel, width);
    Row(rows, 1, "Rewarded",
        {{"LoadRewardedButton", "Load", kLoad, &P::RequestAndLoadRewardedAd},
         {"CheckRewardedButton", "Check", kCheck, &P::CheckRewardedAdLoad},
         {"ShowRewardedButton", "Show", kShow, &P::ShowRewardedAd}},
        panel, width);
    Row(rows, 2, "Reward Full",
        {{"LoadRewardFullButton", "Load", kLoad, &P::RequestAndLoadRewardedFull},
         {"CheckRewardFullButton", "Check", kCheck, &P::CheckRewardFullAdLoad},
         {"ShowRewardFullButton", "Show", kShow, &P::ShowRewardFullAd}},
        panel, width);
    Row(rows, 3, "App Open",
        {{"LoadOpenButton", "Load", kLoad, &P::RequestAndLoadOpenAd},
         {"CheckOpenButton", "Check", kCheck, &P::CheckOpenAdLoad},
         {"ShowOpenButton", "Show", kShow, &P::ShowOpenAd}},
        panel, width);
    // Showing needs a button for each position, so it has the next row to itself and this one ends
    // with Hide.
    Row(rows, 4, "Banner",
        {{"LoadBannerButton", "Load", kLoad, &P::RequestBannerAd},
         {"CheckBannerButton", "Check", kCheck, &P::CheckBannerAdLoad},
         {"HideBannerButton", "Hide", kHide, &P::HideBanner}},
        panel, width);
    Row(rows, 5, "Show Banner",
        {{"ShowBannerTopButton", "Top Right", kShow, &P::ShowBannerTop},
         {"ShowBannerBottomButton", "Bottom", kShow, &P::ShowBannerBottom}},
        panel, width);
    Row(rows, 6, "Promotion",
        {{"ShowCustomButton", "Corner App", kShow, &P::ShowCustomRecommend},
         {"RecommendFullButton", "Full", kCheck, &P::ShowRecommendFullAd}},
        panel, width);
    Row(rows, 7, "Tools", {{"MediationTestButton", "Mediation Test", kLoad, &P::OpenMediationTest}}, panel, width);

    // The cross-promotion button in the top-right corner: hidden until an app's picture is on it.
    GameObject* corner = UI::CreateRect("CustomRecommendButton", panelGo, {1, 1}, {1, 1}, {-kMargin, -40}, {200, 200});
    // OnCustomRecommend looks for this Image component to put the app's picture on; without it the
    // button would stay hidden.
    Rounded(corner, Color::white(), 0);
    corner->AddComponent<UI::Button>()->onClick.AddListener([panel] { panel->ClickCustomRecommend(); });
    corner->SetActive(false);
    // The panel keeps its reference while the object is inactive and activates it later from
    // OnCustomRecommend.
    panel->mCustomBt = corner;

    if (!backScene.empty()) {
        GameObject* back = UI::CreateRect("BackButton", panelGo, {0.5f, 0}, {0.5f, 0}, {0, 60}, {width, 110});
        Rounded(back, kCheck, 24);
        TextOn(UI::CreateRect("Label", back, {0.5f, 0.5f}, {0.5f, 0.5f}, {}, {width - 40, 90}), "Back to the game", 40,
               Color::white(), UI::TextAnchor::MiddleCenter);
        // The scene name is captured by value, since the parameter is only a reference and the tap
        // comes long after Build has returned.
        back->AddComponent<UI::Button>()->onClick.AddListener([backScene] { SceneManager::LoadScene(backScene); });
    }
    return panel;
}

void Register(const std::string& backScene) {
    // The name is captured by value here too, because the loader runs after Register has returned.
    SceneManager::RegisterScene(kBuildIndex, kName, [backScene](Scene&) {
        std::string error;
        std::optional<AdTestSettings> settings = AdTestSettings::Load(AdTestSettings::DefaultFile(), &error);
        if (!settings)
            Debug::LogError("AdTestScene: " + error + "; starting without test devices or document addresses");
        // A failed load still opens the screen: default settings stand in, and the panel's Start
        // adds the simulator's id on its own.
        Build(settings.value_or(AdTestSettings{}), backScene);
    });
}

}  // namespace AdTestScene
}  // namespace VelomarkAds
