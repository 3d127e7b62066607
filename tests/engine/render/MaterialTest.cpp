/*
 * Checks a material's stored colours, reached by name or by numeric id, and the keywords that
 * switch features on and off. The main colour is just the _Color property, and the effective
 * emission needs both a stored colour and the _EMISSION keyword.
 */
#include <gtest/gtest.h>

#include "engine/render/Material.h"

namespace {

TEST(Material, MainColourIsTheColorProperty) {
    Material m;
    EXPECT_EQ(m.color(), Color::white());
    m.SetColor(Color(0.2f, 0.4f, 0.6f, 1.0f));
    EXPECT_EQ(m.GetColor("_Color"), Color(0.2f, 0.4f, 0.6f, 1.0f));
    m.SetColor("_Color", Color::red());
    EXPECT_EQ(m.color(), Color::red());
}

TEST(Material, NamedColoursByNameAndId) {
    Material m;
    const int id = Shader::PropertyToID("_EmissionColor");
    // Asking again for the same name gives the same id, so callers can look an id up once and keep
    // it.
    EXPECT_EQ(id, Shader::PropertyToID("_EmissionColor"));
    EXPECT_NE(id, Shader::PropertyToID("_Color"));
    EXPECT_EQ(Shader::PropertyName(id), "_EmissionColor");
    EXPECT_FALSE(m.HasColor("_EmissionColor"));
    EXPECT_EQ(m.GetColor(id), Color(0, 0, 0, 0));  // unset reads as transparent black
    m.SetColor(id, Color::green());
    EXPECT_EQ(m.GetColor("_EmissionColor"), Color::green());
    m.SetColor(0, Color::blue());  // not an id: ignored
    EXPECT_EQ(m.GetColor(0), Color(0, 0, 0, 0));
}

// The colour-preset sequence: set emission with the keyword on, switch it off (colour kept),
// switch it on again.
TEST(Material, EmissionFollowsTheKeywordAndKeepsItsColour) {
    Material m;
    EXPECT_FALSE(m.IsKeywordEnabled("_EMISSION"));
    m.SetColor("_EmissionColor", Color(0.5f, 0.25f, 0.0f, 1.0f));
    EXPECT_EQ(m.effectiveEmission(), Color::black());
    m.EnableKeyword("_EMISSION");
    // Enabled twice on purpose: the single disable below must still switch it off, so keywords are
    // not counted.
    m.EnableKeyword("_EMISSION");
    EXPECT_TRUE(m.IsKeywordEnabled("_EMISSION"));
    EXPECT_EQ(m.effectiveEmission(), Color(0.5f, 0.25f, 0.0f, 1.0f));
    m.DisableKeyword("_EMISSION");
    EXPECT_FALSE(m.IsKeywordEnabled("_EMISSION"));
    EXPECT_EQ(m.effectiveEmission(), Color::black());
    EXPECT_EQ(m.GetColor("_EmissionColor"), Color(0.5f, 0.25f, 0.0f, 1.0f));
    m.DisableKeyword("_NOT_THERE");  // no effect, no error
    EXPECT_TRUE(m.keywords().empty());
}

TEST(Material, CloneIsIndependent) {
    Material m;
    m.EnableKeyword("_EMISSION");
    auto copy = Material::Clone(m);
    // Both edits are made to the copy after cloning; the original must keep its default white and
    // its keyword.
    copy->SetColor(Color::red());
    copy->DisableKeyword("_EMISSION");
    EXPECT_EQ(m.color(), Color::white());
    EXPECT_TRUE(m.IsKeywordEnabled("_EMISSION"));
}

}  // namespace
