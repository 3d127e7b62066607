/*
 * Feeds pointer input to the UI and checks which graphics are hit and which callbacks run, in what
 * order. MakeButton wires buttons to a shared log of down, up and click lines; most tests inject a
 * tap in screen pixels, let frames run and compare that log. The raycast test queries the event
 * system directly, and the last test swaps the render system under a live canvas.
 */
#include <string>
#include <vector>

#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/Toggle.h"
#include "tests/engine/ui/UiFixture.h"

namespace {

class EventSystemTest : public UiFixture {
protected:
    // A 200 × 200 button centred at (x, y) from the screen centre (540, 960), logging its clicks.
    UI::Button* MakeButton(const char* name, GameObject* parent, float x, float y) {
        GameObject* go = Widget(name, parent, x, y, 200, 200);
        // The image is what a raycast finds; the button alone gives the pointer nothing to hit.
        go->AddComponent<UI::Image>();
        auto* b = go->AddComponent<UI::Button>();
        // The lambdas keep the name pointer, not a copy of the text, so callers must pass a string
        // that outlives the button, such as a literal.
        b->onClick.AddListener([this, name] { log.push_back(std::string("click ") + name); });
        b->onPointerDown.AddListener([this, name] { log.push_back(std::string("down ") + name); });
        b->onPointerUp.AddListener([this, name] { log.push_back(std::string("up ") + name); });
        return b;
    }
    static std::vector<std::string> Names(Vector2 p) {
        std::vector<std::string> out;
        for (UI::Graphic* g : UI::EventSystem::RaycastAll(p)) out.push_back(g->gameObject()->name());
        return out;
    }
    std::vector<std::string> log;
};

TEST_F(EventSystemTest, RaycastOrdersFrontMostFirstAndSkipsWhatCannotBeHit) {
    UI::Canvas* back = MakeCanvas("Back", 0);
    UI::Canvas* front = MakeCanvas("Front", 5);
    MakeButton("BackButton", back->gameObject(), 0, 0);
    MakeButton("First", front->gameObject(), 0, 0);
    MakeButton("Second", front->gameObject(), 50, 0);  // later sibling: drawn over First
    // From here on, four buttons are each taken out of the raycast by a different switch: inactive
    // object, disabled graphic, raycastTarget off, and a group that does not block. As later
    // siblings they would come before Second if their switch were ignored.
    UI::Button* hidden = MakeButton("Inactive", front->gameObject(), 0, 0);
    hidden->gameObject()->SetActive(false);
    UI::Button* disabled = MakeButton("DisabledGraphic", front->gameObject(), 0, 0);
    disabled->GetComponent<UI::Image>()->SetEnabled(false);
    UI::Button* noTarget = MakeButton("NoRaycast", front->gameObject(), 0, 0);
    noTarget->GetComponent<UI::Image>()->raycastTarget = false;
    UI::Button* blocked = MakeButton("Blocked", front->gameObject(), 0, 0);
    blocked->gameObject()->AddComponent<UI::CanvasGroup>()->blocksRaycasts = false;

    // First covers x 440 to 640 and Second 490 to 690, so x = 560 hits both and x = 450 only
    // First.
    EXPECT_EQ(Names({560, 960}), (std::vector<std::string>{"Second", "First", "BackButton"}));
    EXPECT_EQ(Names({450, 960}), (std::vector<std::string>{"First", "BackButton"}));
    EXPECT_TRUE(Names({10, 10}).empty());
    // Reordering the canvases reorders the hits.
    back->sortingOrder = 10;
    EXPECT_EQ(Names({560, 960}).front(), "BackButton");
}

TEST_F(EventSystemTest, InjectedTapClicksTheFrontButtonOnly) {
    UI::Canvas* canvas = MakeCanvas();
    MakeButton("Under", canvas->gameObject(), 0, 0);
    MakeButton("Over", canvas->gameObject(), 0, 0);
    Tap(540, 960);
    EXPECT_EQ(log, (std::vector<std::string>{"down Over", "up Over", "click Over"}));
}

TEST_F(EventSystemTest, ReleaseOutsideSendsUpButNoClick) {
    UI::Canvas* canvas = MakeCanvas();
    UI::Button* b = MakeButton("B", canvas->gameObject(), 0, 0);
    Input::InjectPointerDown(540, 960);
    Frames(1);
    EXPECT_TRUE(b->pressed());
    // The button spans 440 to 640 by 860 to 1060, so (900, 300) lies outside it. The up event
    // still goes to the button that was pressed, which would otherwise stay pressed.
    Input::InjectPointerMove(900, 300);
    Input::InjectPointerUp(900, 300);
    Frames(2);
    EXPECT_FALSE(b->pressed());
    EXPECT_EQ(log, (std::vector<std::string>{"down B", "up B"}));
}

TEST_F(EventSystemTest, NotInteractableButtonsBlockButSendNothing) {
    UI::Canvas* canvas = MakeCanvas();
    MakeButton("Under", canvas->gameObject(), 0, 0);
    UI::Button* over = MakeButton("Over", canvas->gameObject(), 0, 0);
    // The disabled button still swallows the tap; if it let it through, Under would write to the
    // log.
    over->interactable = false;
    Tap(540, 960);
    EXPECT_TRUE(log.empty());
    over->interactable = true;
    // The button's own flag is on again, so now the group on the canvas alone must switch it off.
    canvas->gameObject()->AddComponent<UI::CanvasGroup>()->interactable = false;
    Tap(540, 960);
    EXPECT_TRUE(log.empty());
}

TEST_F(EventSystemTest, ButtonDeactivatedByItsOwnClickIsNotPressedAgain) {
    UI::Canvas* canvas = MakeCanvas();
    UI::Button* b = MakeButton("B", canvas->gameObject(), 0, 0);
    // Added after MakeButton's listener, which therefore logs the click before the button goes
    // inactive. The second tap then finds nothing to press.
    b->onClick.AddListener([b] { b->gameObject()->SetActive(false); });
    Tap(540, 960);
    Tap(540, 960);
    EXPECT_EQ(log, (std::vector<std::string>{"down B", "up B", "click B"}));
}

TEST_F(EventSystemTest, ToggleFlipsOnClickAndShowsItsCheckMark) {
    UI::Canvas* canvas = MakeCanvas();
    GameObject* go = Widget("Toggle", canvas->gameObject(), 0, 0, 200, 100);
    go->AddComponent<UI::Image>();
    GameObject* check = Widget("Check", go, 0, 0, 50, 50);
    auto* mark = check->AddComponent<UI::Image>();
    // The tap at the centre lands on the check mark, so the mark must let it pass to the toggle's
    // own image.
    mark->raycastTarget = false;
    auto* toggle = go->AddComponent<UI::Toggle>();
    toggle->graphic = mark;
    std::vector<bool> changes;
    toggle->onValueChanged.AddListener([&](bool on) { changes.push_back(on); });
    // Sets the starting state without adding to changes, so the list holds just the two taps.
    toggle->SetIsOn(false, false);
    Tap(540, 960);
    Tap(540, 960);
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));
    EXPECT_FALSE(toggle->isOn());
    EXPECT_FALSE(mark->enabled());
}

TEST_F(EventSystemTest, CanvasesKeepDrawingWhenTheRenderSystemIsReplaced) {
    UI::Canvas* canvas = MakeCanvas();
    Widget("Box", canvas->gameObject(), 0, 0, 100, 100)->AddComponent<UI::Image>();
    Frames(1);
    EXPECT_EQ(renderer.lastFrame().quads.size(), 1u);
    Engine::RemoveSystem(render);
    NullRenderer second(1080, 1920);
    Engine::AddSystem(std::make_unique<RenderSystem>(second), RenderSystem::kOrder);
    Frames(1);
    // The canvas was made before this render system existed, yet it must reach the new renderer
    // without being rebuilt.
    EXPECT_EQ(second.lastFrame().quads.size(), 1u);
    canvas->gameObject()->SetActive(false);
    Frames(1);
    EXPECT_TRUE(second.lastFrame().quads.empty());
}

}  // namespace
