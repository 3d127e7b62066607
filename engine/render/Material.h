#pragma once

#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/math/Color.h"
#include "engine/render/Shader.h"

class Texture;

// Surface description shared by every renderer that holds it (std::shared_ptr): changing a
// shared material changes every object drawn with it, which is how colour presets recolour the
// scene. The main colour is the colour property "_Color"; "_EmissionColor" is added to the lit
// colour while the keyword "_EMISSION" is enabled. Other named colours are stored and read back
// but not used by the built-in shaders. Main thread only.
class Material {
public:
    static constexpr std::string_view kColor = "_Color";
    static constexpr std::string_view kEmissionColor = "_EmissionColor";
    static constexpr std::string_view kEmissionKeyword = "_EMISSION";

    explicit Material(std::string shaderName = std::string(Shader::kStandard));
    // A copy with its own colours and keywords (what a renderer's per-object material is).
    static std::shared_ptr<Material> Clone(const Material& other);

    std::string name;
    const std::string& shaderName() const { return shaderName_; }
    void SetShaderName(std::string shaderName) { shaderName_ = std::move(shaderName); }

    // The main colour (the same value as GetColor("_Color")).
    Color color() const { return GetColor(Shader::PropertyToID(kColor)); }
    void SetColor(Color c) { SetColor(Shader::PropertyToID(kColor), c); }

    void SetColor(std::string_view property, Color c) { SetColor(Shader::PropertyToID(property), c); }
    void SetColor(int propertyId, Color c);
    // An unset property reads as transparent black (0, 0, 0, 0); the main colour starts white.
    Color GetColor(std::string_view property) const { return GetColor(Shader::PropertyToID(property)); }
    Color GetColor(int propertyId) const;
    bool HasColor(std::string_view property) const;

    void EnableKeyword(std::string_view keyword);
    void DisableKeyword(std::string_view keyword);
    bool IsKeywordEnabled(std::string_view keyword) const;
    const std::set<std::string, std::less<>>& keywords() const { return keywords_; }

    // The emission that shaders add: "_EmissionColor" while "_EMISSION" is on, else black.
    Color effectiveEmission() const;

    // Optional main texture, multiplied with the main colour.
    const std::shared_ptr<Texture>& mainTexture() const { return mainTexture_; }
    void SetMainTexture(std::shared_ptr<Texture> texture) { mainTexture_ = std::move(texture); }

private:
    std::string shaderName_;
    std::unordered_map<int, Color> colors_;
    std::set<std::string, std::less<>> keywords_;
    std::shared_ptr<Texture> mainTexture_;
};
