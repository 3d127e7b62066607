/*
 * Builds styled UI pieces by adding components to game objects, which callers can adjust further
 * through the returned pointer. Pill is assembled from the others: Card draws its background and
 * Label its caption, then a Button goes on the same object as the card.
 */
#include "game/ui/ScreenKit.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace ScreenKit {

GameObject* DimPanel(const char* name, GameObject* parent, Color dim) {
    GameObject* go = UI::CreateStretchedRect(name, parent);
    go->AddComponent<UI::Image>()->color = dim;
    return go;
}

UI::Image* Card(GameObject* go, Color color, float radius, bool shadow) {
    auto* img = go->AddComponent<UI::Image>();
    img->color = color;
    img->cornerRadius = radius;
    img->shadow = shadow;
    return img;
}

UI::Text* Label(GameObject* parent, const char* name, std::string text, float size, Color color, bool bold,
                Vector2 anchor, Vector2 pos, Vector2 box) {
    GameObject* go = UI::CreateRect(name, parent, anchor, pos, box);
    auto* t = go->AddComponent<UI::Text>();
    t->text = std::move(text);
    t->fontSize = size;
    t->color = color;
    t->bold = bold;
    return t;
}

UI::Button* Pill(GameObject* parent, const char* name, std::string label, Color color, Vector2 anchor, Vector2 pos,
                 Vector2 size, std::function<void()> onClick, float fontSize) {
    GameObject* go = UI::CreateRect(name, parent, anchor, pos, size);
    // A radius of half the height makes the ends semicircles: a pill 100 high gets radius 50 and,
    // with fontSize 0, 42-unit text.
    Card(go, color, size.y * 0.5f)->shadowOffset = {0, -7};
    // The caption is a child of the pill, 24 units narrower, which leaves 12 free at each end.
    UI::Text* t = Label(go, "Label", std::move(label), fontSize > 0 ? fontSize : size.y * 0.42f, Color::white(), true,
                        kCenter, {0, 2}, {size.x - 24, size.y});
    t->shadowColor = {0, 0, 0, 0.18f};
    auto* b = go->AddComponent<UI::Button>();
    b->onClick.AddListener(std::move(onClick));
    return b;
}

}  // namespace ScreenKit
