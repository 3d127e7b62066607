/*
 * Builds a ColorsController with two bare materials and checks which colours and keywords a preset
 * writes to them. The tests read results from the materials, which the fixture shares with the
 * controller through shared_ptr. Presets are applied either directly or through the static
 * SetRandomPreset, which walks the shuffled list.
 */
#include <memory>

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/render/Material.h"
#include "game/colors/ColorsController.h"

namespace {

// Each colour carries r in a different channel, so a swapped material or property shows up.
// Emission is on for the item and off for the ground.
ColorsPreset Preset(float r) {
    ColorsPreset p;
    p.item = {{r, 0, 0, 1}, {0, r, 0, 1}, true};
    p.ground = {{0, 0, r, 1}, {1, 1, 1, 1}, false};
    return p;
}

class ColorsControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::ResetForTests();
        // A fixed seed makes the shuffle the same in every run.
        Random::InitState(3);
    }
    void TearDown() override { Engine::ResetForTests(); }
    ColorsController* Make(std::vector<ColorsPreset> presets) {
        GameObject* go = GameObject::Create("Colors");
        // Kept inactive until the fields are filled, so that activation finds the presets and
        // materials in place.
        go->SetActive(false);
        auto* c = go->AddComponent<ColorsController>();
        c->presetsList = std::move(presets);
        c->itemMaterial = item;
        c->groundMaterial = ground;
        go->SetActive(true);
        return c;
    }
    std::shared_ptr<Material> item = std::make_shared<Material>();
    std::shared_ptr<Material> ground = std::make_shared<Material>();
};

TEST_F(ColorsControllerTest, AttemptsCycleThroughTheShuffledPresets) {
    ColorsController* c = Make({Preset(0.1f), Preset(0.2f), Preset(0.3f)});
    std::vector<float> shuffled;
    // The expected order is taken from the component after the shuffle, not from the order passed
    // to Make.
    for (const auto& p : c->presetsList) shuffled.push_back(p.item.albedo.r);
    std::vector<float> seen;
    for (int i = 0; i < 4; ++i) {
        ColorsController::SetRandomPreset();
        seen.push_back(item->color().r);
    }
    // The fourth call wraps round to the first preset.
    EXPECT_EQ(seen, (std::vector<float>{shuffled[0], shuffled[1], shuffled[2], shuffled[0]}));
}

TEST_F(ColorsControllerTest, EmissionKeywordAndColourFollowThePreset) {
    ColorsController* c = Make({});
    // The ground starts with emission on, so the test can tell that only the keyword is switched
    // off.
    ground->SetColor(Material::kEmissionColor, Color{0.5f, 0.5f, 0.5f, 1});
    ground->EnableKeyword(Material::kEmissionKeyword);
    c->SetPreset(Preset(0.4f));
    EXPECT_TRUE(item->IsKeywordEnabled(Material::kEmissionKeyword));
    EXPECT_EQ(item->GetColor(Material::kEmissionColor), (Color{0, 0.4f, 0, 1}));
    EXPECT_EQ(item->color(), (Color{0.4f, 0, 0, 1}));
    EXPECT_FALSE(ground->IsKeywordEnabled(Material::kEmissionKeyword));
    EXPECT_EQ(ground->GetColor(Material::kEmissionColor), (Color{0.5f, 0.5f, 0.5f, 1}));  // left as it was
}

TEST_F(ColorsControllerTest, AnEmptyListChangesNoMaterial) {
    ColorsController* c = Make({});
    item->SetColor(Color{0.2f, 0.2f, 0.2f, 1});
    ColorsController::SetRandomPreset();
    // The second call would reveal an index that the first had moved on.
    ColorsController::SetRandomPreset();
    EXPECT_EQ(c->currentPresetIndex, 0);
    EXPECT_EQ(item->color(), (Color{0.2f, 0.2f, 0.2f, 1}));
}

}  // namespace
