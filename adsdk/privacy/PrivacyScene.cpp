/*
 * Builds the start-up screen in code: one canvas holding two complete layouts, plus a separate
 * controller object that receives pointers to both. Layout assembles a card with the help of Label
 * and ConsentToggle, and its size argument is what sets the portrait and landscape versions apart.
 * Register does not build anything itself; it gives the scene manager a function that calls Build.
 * The object names are a contract with PrivacyControl::ChooseLayout, which looks up the panel,
 * toggles and link text by them.
 */
#include "adsdk/privacy/PrivacyScene.h"

#include <string>

#include "adsdk/privacy/HyperlinkText.h"
#include "adsdk/privacy/PrivacyControl.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Toggle.h"

namespace VelomarkAds {
namespace {

const Color kSky = Color::FromRgba32(92, 190, 255);
const Color kNavy = Color::FromRgba32(38, 42, 74);
const Color kGreen = Color::FromRgba32(46, 204, 128);

UI::Text* Label(GameObject* parent, const char* name, std::string text, float size, Vector2 pos, Vector2 box) {
    auto* t = UI::CreateRect(name, parent, {0.5f, 0.5f}, pos, box)->AddComponent<UI::Text>();
    t->text = std::move(text);
    t->fontSize = size;
    t->color = kNavy;
    return t;
}

// A checked consent toggle: a rounded box with a check mark, and its caption.
void ConsentToggle(GameObject* parent, const char* name, const char* caption, Vector2 pos) {
    GameObject* go = UI::CreateRect(name, parent, {0.5f, 0.5f}, pos, {720, 80});
    go->AddComponent<UI::Image>()->color = Color::clear();
    GameObject* box = UI::CreateRect("Box", go, {0.0f, 0.5f}, {40, 0}, {64, 64});
    auto* boxImg = box->AddComponent<UI::Image>();
    boxImg->color = kGreen;
    boxImg->cornerRadius = 14;
    auto* mark = Label(box, "Check", "\u2713", 52, {0, 2}, {64, 64});
    mark->color = Color::white();
    auto* label = Label(go, "Label", caption, 38, {60, 0}, {600, 70});
    label->alignment = UI::TextAnchor::MiddleLeft;
    auto* toggle = go->AddComponent<UI::Toggle>();
    // The check mark is handed over as the toggle's graphic, so it has to be created before this
    // point.
    toggle->graphic = mark;
    toggle->SetIsOn(true, false);
}

GameObject* Layout(const char* name, GameObject* canvas, Vector2 card) {
    GameObject* layout = GameObject::Create(name, canvas);
    layout->AddComponent<UI::RectTransform>()->Stretch();
    layout->AddComponent<UI::Image>()->color = kSky;

    GameObject* panel = UI::CreateRect("PrivacyPanel", layout, {0.5f, 0.5f}, {0, 0}, card);
    auto* panelImg = panel->AddComponent<UI::Image>();
    panelImg->color = Color::white();
    panelImg->cornerRadius = 56;
    panelImg->shadow = true;
    // The offset is taken from the card's height, which keeps the title at the same distance from
    // the top in both layouts: 860 / 2 - 120 = 310 above the centre in portrait, 760 / 2 - 120 =
    // 260 in landscape.
    Label(panel, "Title", "SINKHOLE", 110, {0, card.y * 0.5f - 120}, {card.x - 80, 140})->bold = true;
    auto* text =
        UI::CreateRect("GText", panel, {0.5f, 0.5f}, {0, 30}, {card.x - 100, 200})->AddComponent<HyperlinkText>();
    // The href values are the names HyperlinkText::ClickAt compares against. With a different
    // value the link would still be drawn but would open no document.
    text->text =
        "Playing means you accept the <a href=term_link>Terms of Service</a>\n"
        "and the <a href=policy_link>Privacy Policy</a>.";
    text->fontSize = 40;
    text->color = kNavy;
    text->bestFit = true;
    // The rows are 80 high and their positions 90 apart, which leaves a gap of 10 between them.
    ConsentToggle(panel, "TermServiceToggle", "I accept the Terms of Service", {0, -130});
    ConsentToggle(panel, "PrivacyPolicyToggle", "I accept the Privacy Policy", {0, -220});
    return layout;
}

}  // namespace

namespace PrivacyScene {

PrivacyControl* Build(Scene&, int nextSceneIndex, bool loadingWithOpenAd) {
    GameObject* canvasGo = GameObject::Create("PrivacyCanvas");
    auto* canvas = canvasGo->AddComponent<UI::Canvas>();
    canvas->referenceResolution = {1080, 1920};
    // The controller comes last so that both layouts exist when it wakes.
    GameObject* portrait = Layout("portrait", canvasGo, {900, 860});
    GameObject* landScape = Layout("landScape", canvasGo, {1300, 760});
    auto* control = GameObject::Create("PrivacyControl")->AddComponent<PrivacyControl>();
    // These fields are filled in after AddComponent, which works because Awake runs at activation
    // and not during Build. Run earlier, it would find null layouts and the default scene index.
    control->nextSceneIndex = nextSceneIndex;
    control->portrait = portrait;
    control->landScape = landScape;
    control->mLoadingWithOpenAd = loadingWithOpenAd;
    return control;
}

void Register(int nextSceneIndex, bool loadingWithOpenAd) {
    // The values are captured by copy because the function is kept and called later, when
    // Register's parameters no longer exist.
    SceneManager::RegisterScene(kBuildIndex, kName, [nextSceneIndex, loadingWithOpenAd](Scene& scene) {
        Build(scene, nextSceneIndex, loadingWithOpenAd);
    });
}

}  // namespace PrivacyScene
}  // namespace VelomarkAds
