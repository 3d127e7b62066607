#pragma once

#include <functional>
#include <string>

#include "engine/math/Color.h"
#include "engine/math/Vector2.h"

class GameObject;
namespace UI {
class Button;
class Image;
class Text;
}  // namespace UI

// The look of the game's screens and small builders for them, shared by every screen builder
// (the in-game screens, the loading screen, the monetisation panels): white rounded cards with
// soft shadows, navy type, bright pill buttons. Sizes are reference units of a 1080 × 1920 canvas.
namespace ScreenKit {

inline const Color kNavy = Color::FromRgba32(38, 42, 74);
inline const Color kGrey = Color::FromRgba32(128, 134, 160);
inline const Color kOrange = Color::FromRgba32(255, 122, 61);
inline const Color kPink = Color::FromRgba32(255, 79, 139);
inline const Color kGreen = Color::FromRgba32(46, 204, 128);
inline const Color kBlue = Color::FromRgba32(61, 150, 255);
inline const Color kPurple = Color::FromRgba32(123, 92, 255);
inline const Color kYellow = Color::FromRgba32(255, 200, 61);
inline const Color kDim{0.08f, 0.09f, 0.22f, 0.58f};
inline const Color kTextShadow{0.08f, 0.1f, 0.25f, 0.35f};
inline constexpr Vector2 kCenter{0.5f, 0.5f};

// Laid-out nodes come from UI::CreateRect and UI::CreateStretchedRect (engine/ui/RectTransform.h).
// A full-screen dim backdrop that takes every press (nothing behind it reacts).
GameObject* DimPanel(const char* name, GameObject* parent, Color dim = kDim);
// A rounded colour card on `go`.
UI::Image* Card(GameObject* go, Color color, float radius, bool shadow = true);
// A label in a box of `box` at `pos` from `anchor` of the parent.
UI::Text* Label(GameObject* parent, const char* name, std::string text, float size, Color color, bool bold,
                Vector2 anchor = kCenter, Vector2 pos = {}, Vector2 box = {900, 120});
// A rounded pill button with a centred white label (font size `fontSize`, 0: 42 % of the height).
UI::Button* Pill(GameObject* parent, const char* name, std::string label, Color color, Vector2 anchor, Vector2 pos,
                 Vector2 size, std::function<void()> onClick, float fontSize = 0);

}  // namespace ScreenKit
