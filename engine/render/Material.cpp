/*
 * Stores material colours by integer property id and keywords by name. Ids come from one
 * process-wide table that grows as names are first asked for, so all materials share them.
 * Emission ties the two together: its colour counts only while its keyword is enabled.
 */
#include "engine/render/Material.h"

#include <vector>

#include "engine/render/Texture.h"

namespace {
struct PropertyTable {
    std::unordered_map<std::string, int> ids;
    std::vector<std::string> names{std::string()};  // index 0: unknown
};
PropertyTable& Properties() {
    // Built on first call, so even a material constructed during static initialisation finds it
    // ready.
    static PropertyTable table;
    return table;
}
}  // namespace

int Shader::PropertyToID(std::string_view name) {
    PropertyTable& t = Properties();
    auto it = t.ids.find(std::string(name));
    if (it != t.ids.end()) return it->second;
    // The id is the name's index: with slot 0 taken, the first name gets 1, the next 2.
    int id = static_cast<int>(t.names.size());
    t.names.emplace_back(name);
    t.ids.emplace(std::string(name), id);
    return id;
}

const std::string& Shader::PropertyName(int id) {
    PropertyTable& t = Properties();
    if (id <= 0 || id >= static_cast<int>(t.names.size())) return t.names[0];
    return t.names[static_cast<std::size_t>(id)];
}

Material::Material(std::string shaderName) : shaderName_(std::move(shaderName)) {
    colors_[Shader::PropertyToID(kColor)] = Color::white();
}

std::shared_ptr<Material> Material::Clone(const Material& other) { return std::make_shared<Material>(other); }

void Material::SetColor(int propertyId, Color c) {
    if (propertyId <= 0) return;  // not an id from PropertyToID
    colors_[propertyId] = c;
}

Color Material::GetColor(int propertyId) const {
    auto it = colors_.find(propertyId);
    // An unset colour reads as transparent black; HasColor tells it from a stored one.
    return it == colors_.end() ? Color(0, 0, 0, 0) : it->second;
}

// Asking about a new name registers it, though no colour is added.
bool Material::HasColor(std::string_view property) const { return colors_.count(Shader::PropertyToID(property)) != 0; }

void Material::EnableKeyword(std::string_view keyword) { keywords_.emplace(keyword); }

void Material::DisableKeyword(std::string_view keyword) {
    auto it = keywords_.find(keyword);
    if (it != keywords_.end()) keywords_.erase(it);
}

bool Material::IsKeywordEnabled(std::string_view keyword) const { return keywords_.find(keyword) != keywords_.end(); }

Color Material::effectiveEmission() const {
    if (!IsKeywordEnabled(kEmissionKeyword)) return Color::black();
    Color e = GetColor(Shader::PropertyToID(kEmissionColor));
    // The stored alpha is dropped.
    return {e.r, e.g, e.b, 1.0f};
}
