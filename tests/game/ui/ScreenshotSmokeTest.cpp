#include <cmath>
#include <fstream>
#include <iterator>
#include <vector>

#include "engine/core/Image.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/WindowedRunner.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/colors/ColorsController.h"
#include "game/ui/GameScreens.h"
#include "game/ui/UIController.h"
#include "tests/support/game/GameWorldFixture.h"

namespace {

struct Rgb {
    float r, g, b;
};

// The game scene with its screens drawn by the GL backend on SDL's offscreen driver.
class ScreenshotSmokeTest : public GameWorldFixture {
protected:
    Rgb At(const ::Image& img, Vector2 screen) const {
        int x = std::clamp(static_cast<int>(screen.x), 0, img.width() - 1);
        int y = std::clamp(img.height() - 1 - static_cast<int>(screen.y), 0, img.height() - 1);  // rows run top down
        const std::uint8_t* p = &img.pixels()[(static_cast<std::size_t>(y) * img.width() + x) * 4];
        return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f};
    }
    static float Similar(Rgb a, Color b) {  // cosine between the colour directions
        float dot = a.r * b.r + a.g * b.g + a.b * b.b;
        float na = std::sqrt(a.r * a.r + a.g * a.g + a.b * a.b), nb = std::sqrt(b.r * b.r + b.g * b.g + b.b * b.b);
        return na > 0 && nb > 0 ? dot / (na * nb) : 0.0f;
    }
};

TEST_F(ScreenshotSmokeTest, PlaygroundAndMenuAreWhereTheyShouldBe) {
    KitSettings::CurrentLevel().Set(1);
    GameScene::Register(content_);  // the game scene builds its screens
    SceneManager::LoadScene(GameScene::kBuildIndex);
    WindowedRunner::Options o;
    o.width = 360;
    o.height = 640;
    o.offscreen = true;
    o.frames = 20;
    o.screenshotPath = std::filesystem::temp_directory_path() / "sinkhole_screens_smoke.png";
    auto result = WindowedRunner::Run(o);
    if (!result.ok() && result.frames == 0) GTEST_SKIP() << "no offscreen GL context: " << result.error;
    ASSERT_TRUE(result.ok()) << result.error;
    std::ifstream in(o.screenshotPath, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ::Image img = ::Image::Decode(std::span<const char>(bytes));
    ASSERT_FALSE(img.empty()) << img.error();
    ASSERT_EQ(img.width(), 360);

    // Not blank: the luminance varies across the picture.
    double sum = 0, sq = 0;
    int n = 0;
    for (std::size_t i = 0; i < img.pixels().size(); i += 4 * 7) {
        double l = 0.3 * img.pixels()[i] + 0.59 * img.pixels()[i + 1] + 0.11 * img.pixels()[i + 2];
        sum += l;
        sq += l * l;
        ++n;
    }
    double mean = sum / n;
    EXPECT_GT(std::sqrt(sq / n - mean * mean), 20.0);

    // The first playground: points of its ground, projected by the game's camera, show the
    // ground colour (lit, so compared by hue); items may cover a few of them.
    ASSERT_NE(Camera::main(), nullptr);
    ASSERT_NE(ColorsController::instance, nullptr);
    Color ground = ColorsController::instance->groundMaterial->color();
    int matches = 0;
    for (Vector3 w : {Vector3{0.5f, 0, 1.5f}, Vector3{5.0f, 0, 1.5f}, Vector3{0.5f, 0, 6.0f}, Vector3{5.0f, 0, 6.0f},
                      Vector3{1.5f, 0, 8.5f}}) {
        Vector3 s = Camera::main()->WorldToScreenPoint(w);
        ASSERT_GT(s.z, 0);
        if (Similar(At(img, {s.x, s.y}), ground) > 0.985f) ++matches;
    }
    EXPECT_GE(matches, 3);

    // The current-level bubble of the progress strip (orange, left of its white number).
    UIController* ui = UIController::instance;
    ASSERT_NE(ui, nullptr);
    Rect2D bubble = ui->currentLevelText->gameObject()
                        ->transform()
                        ->parent()
                        ->gameObject()
                        ->GetComponent<UI::RectTransform>()
                        ->ScreenRect();
    Rgb orange = At(img, {bubble.x + bubble.width * 0.15f, bubble.y + bubble.height * 0.5f});
    EXPECT_NEAR(orange.r, 1.0f, 0.08f);
    EXPECT_NEAR(orange.g, 122 / 255.0f, 0.08f);
    EXPECT_NEAR(orange.b, 61 / 255.0f, 0.08f);
    std::filesystem::remove(o.screenshotPath);
}

}  // namespace
