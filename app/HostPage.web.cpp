/*
 * Registers an engine system whose end-of-frame step gathers the scene name, the level, the
 * autoplayer's count and the advert close button's rectangle, and passes them to an inlined
 * JavaScript function that stores them on Module. Data only flows outward; nothing is read back
 * from the page. Each publish builds a new object, so a script that keeps an old one sees old
 * values.
 */
#include "app/HostPage.h"

#include <emscripten.h>

#include <memory>

#include "engine/core/Engine.h"
#include "engine/core/EngineSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/kit/Settings.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screen.h"
#include "engine/ui/RectTransform.h"
#include "game/autoplay/AutoPlayer.h"

namespace {

// clang-format off
EM_JS(void, sinkhole_publish_state, (const char* scene, int level, int levelsCompleted, double x, double y,
                                     double w, double h, int canvasWidth, int canvasHeight), {
    Module.sinkholeState = {
        scene: UTF8ToString(scene), level: level, levelsCompleted: levelsCompleted,
        adClose: w > 0 ? [x, y, w, h] : null, canvasWidth: canvasWidth, canvasHeight: canvasHeight,
    };
});
// clang-format on

// Runs on the main thread, where the page's script lives.
class HostPageSystem final : public EngineSystem {
public:
    static constexpr int kOrder = 1000;  // after everything else of the frame

    void EndFrame() override {
        // Width 0 marks "no button": the script function then publishes null for adClose and
        // ignores x and y.
        double close[4] = {-1, -1, 0, 0};
        // The sandbox advert's close button (WindowAdPresenter), once it is offered.
        if (GameObject* button = GameObject::Find("SandboxAdCloseButton"); button && button->activeInHierarchy()) {
            if (auto* rt = button->GetComponent<UI::RectTransform>()) {
                const Rect2D r = rt->ScreenRect();  // bottom-left origin
                close[0] = r.x;
                // Flips to a top-left origin: on a 1920-pixel-high screen, a button with y 1700
                // and height 110 gets 1920 - 1810 = 110.
                close[1] = static_cast<double>(Screen::height()) - (r.y + r.height);
                close[2] = r.width;
                close[3] = r.height;
            }
        }
        const std::string& scene = SceneManager::GetActiveScene().name();
        // The name's pointer only has to last for this call, because UTF8ToString copies the text.
        sinkhole_publish_state(scene.c_str(), KitSettings::CurrentLevel().Get(), AutoPlayer::stats().levelsCompleted,
                               close[0], close[1], close[2], close[3], Screen::width(), Screen::height());
    }
};

}  // namespace

void WireHostPage() { Engine::AddSystem(std::make_unique<HostPageSystem>(), HostPageSystem::kOrder); }
