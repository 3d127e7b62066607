/*
 * Builds a full-screen advert panel in code and fills it with one app's picture, icon and texts.
 * Build makes a portrait and a landscape tree under one canvas; SetData later stores the app and
 * its callback, activates the tree that fits the screen and passes it to InitData, which looks the
 * widgets up by object name. Taps come back through ClickAd and CloseAd, which report to the
 * callback given to SetData. The names created in BuildLayout and those searched for in InitData
 * must therefore stay in step.
 */
#include "adsdk/recommend/RecommendFullPanel.h"

#include "adsdk/config/AdHelperHooks.h"
#include "adsdk/recommend/RecommendAd.h"
#include "engine/core/GameObject.h"
#include "engine/core/Image.h"
#include "engine/core/Transform.h"
#include "engine/render/Screen.h"
#include "engine/render/Texture.h"
#include "engine/services/Application.h"
#include "engine/services/Resources.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace VelomarkAds {

namespace {

// Drawn over every game canvas (the game's screens use orders below 100).
constexpr int kSortingOrder = 500;

// Positions count from the parent's lower-left corner. The text itself stays empty here and is set
// by InitData.
UI::Text* Label(GameObject* parent, const char* name, float fontSize, bool bold, Vector2 pos, Vector2 size) {
    GameObject* go = UI::CreateRect(name, parent, {0, 0}, {0, 0}, pos, size);
    auto* text = go->AddComponent<UI::Text>();
    text->fontSize = fontSize;
    text->bold = bold;
    text->alignment = UI::TextAnchor::MiddleLeft;
    text->color = Color::white();
    text->shadowColor = {0, 0, 0, 0.6f};
    return text;
}

// One layout: dim backdrop, the picture with its icon and texts along the bottom, and a close
// button in the screen's top-right corner. Sizes in reference units of the panel's canvas.
GameObject* BuildLayout(const char* name, GameObject* root, RecommendFullPanel* panel, Vector2 pictureSize,
                        float iconSize) {
    GameObject* layout = GameObject::Create(name, root);
    layout->AddComponent<UI::RectTransform>()->Stretch();

    GameObject* backdrop = GameObject::Create("Backdrop", layout);
    backdrop->AddComponent<UI::RectTransform>()->Stretch();
    // Takes every tap outside the ad, so nothing of the game is pressed behind the panel.
    backdrop->AddComponent<UI::Image>()->color = {0, 0, 0, 0.78f};

    GameObject* detail = UI::CreateRect("DetailImage", layout, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, pictureSize);
    detail->AddComponent<UI::Image>()->color = Color::white();
    // The listener keeps a plain pointer to the panel, which works because the button sits below
    // the panel's own object in the tree.
    detail->AddComponent<UI::Button>()->onClick.AddListener([panel] { panel->ClickAd(); });

    const float margin = 36.0f;
    GameObject* icon = UI::CreateRect("AdIcon", detail, {0, 0}, {0, 0}, {margin, margin}, {iconSize, iconSize});
    auto* iconImage = icon->AddComponent<UI::Image>();
    iconImage->raycastTarget = false;  // a tap on the icon is a tap on the ad
    // The texts take what the icon and three margins leave of the picture's width. Portrait: 36 *
    // 2 + 200 = 272 for the left edge and 960 - 272 - 36 = 652 for the width; landscape gives 252
    // and 1212.
    const float textLeft = margin * 2 + iconSize;
    const float textWidth = pictureSize.x - textLeft - margin;
    // Title and subtitle scale with the icon and stack beside it. With a 200 icon the subtitle
    // covers heights 52 to 124 and the title 136 to 226, both within the icon's 36 to 236.
    Label(detail, "AdTitle", iconSize * 0.34f, true, {textLeft, margin + iconSize * 0.5f},
          {textWidth, iconSize * 0.45f});
    Label(detail, "AdSubtitle", iconSize * 0.22f, false, {textLeft, margin + iconSize * 0.08f},
          {textWidth, iconSize * 0.36f});

    // A child of the layout, not of the picture, so it keeps to the screen's corner whatever size
    // the picture has.
    GameObject* close = UI::CreateRect("CloseButton", layout, {1, 1}, {1, 1}, {-40, -40}, {120, 120});
    auto* closeImage = close->AddComponent<UI::Image>();
    closeImage->color = {0.1f, 0.1f, 0.12f, 0.85f};
    // Half of the 120 side, which turns the square into a circle.
    closeImage->cornerRadius = 60;
    close->AddComponent<UI::Button>()->onClick.AddListener([panel] { panel->CloseAd(); });
    GameObject* cross = UI::CreateRect("Label", close, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 4}, {120, 120});
    auto* crossText = cross->AddComponent<UI::Text>();
    crossText->text = "\u2715";
    crossText->fontSize = 64;
    crossText->alignment = UI::TextAnchor::MiddleCenter;
    crossText->color = Color::white();
    return layout;
}

// Moves one picture from the map to a widget. A type missing from the map leaves the widget as it
// was.
void PutPicture(GameObject* widget, std::map<RecommendImgType, std::shared_ptr<::Image>>& textures,
                RecommendImgType type) {
    auto it = textures.find(type);
    if (it == textures.end()) return;
    if (widget != nullptr && it->second && !it->second->empty()) {
        if (auto* image = widget->GetComponent<UI::Image>()) {
            image->sprite = UI::Sprite{Texture::FromImage(*it->second)};
            image->color = Color::white();
        }
    }
    // Reached for a null widget or an empty image too: once found, the entry is dropped in every
    // case, and with it the map's share in the image.
    textures.erase(it);
}

}  // namespace

void RecommendFullPanel::Start() { mAdAppHelper = &AdHelperHooks::Current(); }

// A square screen counts as portrait, since the comparison is strict.
bool RecommendFullPanel::IsLandscape() { return Screen::width() > Screen::height(); }

// The layout is chosen from the screen size at the moment of this call; a later rotation has no
// effect until the next one. A null bean still switches the layouts but leaves the widgets'
// contents alone, and ClickAd then does nothing beyond logging.
void RecommendFullPanel::SetData(std::shared_ptr<AdConfig::RecommendBean> bean, std::function<void(bool)> clickAction) {
    mRecommendBean = std::move(bean);
    mClickAction = std::move(clickAction);
    const bool landscape = IsLandscape();
    GameObject* shown = landscape ? landScape : portrait;
    GameObject* hidden = landscape ? portrait : landScape;
    if (hidden != nullptr) hidden->SetActive(false);
    if (shown != nullptr) shown->SetActive(true);
    if (mRecommendBean && shown != nullptr) InitData(*mRecommendBean, shown);
}

void RecommendFullPanel::InitData(AdConfig::RecommendBean& bean, GameObject* layout) {
    Transform* detail = layout->transform()->Find("DetailImage");
    if (detail == nullptr) return;
    PutPicture(detail->gameObject(), bean.textures, RecommendImgType::Full);
    Transform* icon = detail->Find("AdIcon");
    // A layout without an icon passes null, so the icon's entry still leaves the map.
    PutPicture(icon ? icon->gameObject() : nullptr, bean.textures, RecommendImgType::Icon);
    if (Transform* title = detail->Find("AdTitle")) {
        if (auto* text = title->gameObject()->GetComponent<UI::Text>()) text->text = bean.title;
    }
    if (Transform* subtitle = detail->Find("AdSubtitle")) {
        if (auto* text = subtitle->gameObject()->GetComponent<UI::Text>()) text->text = bean.subTitle;
    }
}

void RecommendFullPanel::CloseAd() {
    // A copy: the action destroys this panel (deferred to the end of the frame).
    if (auto action = mClickAction) action(false);
    DebugLog("关闭广告");
}

void RecommendFullPanel::ClickAd() {
    DebugLog("点击广告");
    if (!mRecommendBean) return;
    // Copied before the action runs, because the action may release this bean or give the panel
    // another one. After the action only this local is used.
    const std::string link = mRecommendBean->linkUrl;
    if (auto action = mClickAction) action(true);
    Application::OpenURL(link);
}

void RecommendFullPanel::RegisterPrefab() {
    if (Resources::HasPrefab(RecommendAd::FullPanelPath)) return;
    Resources::RegisterPrefab(RecommendAd::FullPanelPath, &RecommendFullPanel::Build);
}

GameObject* RecommendFullPanel::Build(GameObject* parent) {
    GameObject* root = GameObject::Create("RecommendFullPanel", parent);
    auto* canvas = root->AddComponent<UI::Canvas>();
    canvas->referenceResolution = {1080, 1920};
    canvas->matchWidthOrHeight = 0.5f;
    canvas->sortingOrder = kSortingOrder;
    // The component has to exist before the layouts are built, since their button listeners
    // capture its pointer.
    auto* panel = root->AddComponent<RecommendFullPanel>();
    panel->portrait = BuildLayout("Portrait", root, panel, {960, 1600}, 200);
    panel->landScape = BuildLayout("LandScape", root, panel, {1500, 860}, 180);
    // Leaves one layout active until SetData picks by the real screen size.
    panel->landScape->SetActive(false);
    return root;
}

}  // namespace VelomarkAds
