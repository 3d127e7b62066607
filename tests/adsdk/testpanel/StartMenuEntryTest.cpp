// The way in from the game: the start menu's developer button loads the ad test scene.

#include "tests/adsdk/testpanel/AdTestFixture.h"

#include "game/ui/GameScreens.h"

namespace AdTestTesting {
namespace {

class StartMenuEntryTest : public AdTestFixture {};

TEST_F(StartMenuEntryTest, AdsButtonOfTheStartMenuOpensTheAdTestScene) {
    AdTestScene::Register();
    SetDeveloperScene(AdTestScene::kName);
    SceneManager::RegisterScene(1, "Menu", [](Scene&) { BuildGameScreens(); });
    SceneManager::LoadScene(1);
    Frame();
    TapObject(GameObject::Find("GameCanvas/MenuPanel/AdTestButton"), "the start menu's Ads button");
    Frame();  // the scene loads at the end of the frame after the click
    EXPECT_EQ(SceneManager::GetActiveScene().name(), AdTestScene::kName);
    EXPECT_NE(FindObjectOfType<AdTestPanel>(), nullptr);
    EXPECT_EQ(GameObject::Find("GameCanvas"), nullptr) << "the game's screens went with their scene";
}

}  // namespace
}  // namespace AdTestTesting
