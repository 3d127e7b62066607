/*
 * Serves two kinds of resource by path: prefabs, made by builder functions kept in a process-wide
 * map, and text read from files under TextFolder(). A prefab must be registered before it is
 * loaded; LoadPrefab then copies its path and builder into a Prefab, whose Instantiate runs the
 * builder. Text shares nothing with that map: LoadText checks the path first and then goes to the
 * disk on each call, with no cache.
 */
#include "engine/services/Resources.h"

#include <array>
#include <fstream>
#include <map>
#include <sstream>

#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/LocalFile.h"
#include "engine/services/Application.h"

namespace fs = std::filesystem;

namespace {

constexpr std::array<std::string_view, 3> kTextExtensions = {".xml", ".json", ".txt"};

// A function-local static is built on first use, so registration also works from other files'
// static initialisers. std::less<> lets find take a string_view without building a std::string.
std::map<std::string, PrefabBuilder, std::less<>>& Registry() {
    static std::map<std::string, PrefabBuilder, std::less<>> registry;
    return registry;
}

std::optional<std::string> ReadWholeFile(const fs::path& path) {
    LocalFile::ReadResult file = LocalFile::Read(path, LocalFile::kDataFileLimit);
    if (!file.ok()) return std::nullopt;
    return std::move(file.bytes);
}

}  // namespace

GameObject* Prefab::Instantiate(GameObject* parent) const {
    if (!builder_) return nullptr;
    return GameObject::Instantiate([&] { return builder_(parent); });
}

bool Resources::IsSafePath(std::string_view path) {
    if (path.empty() || path.front() == '/') return false;
    for (const char c : path) {
        if (c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
    }
    std::size_t start = 0;
    // The <= allows one more pass when the path ends in '/': for "a/" the second pass starts at 2,
    // finds an empty part and refuses the path.
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string_view part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        start = end + 1;
    }
    return true;
}

void Resources::RegisterPrefab(std::string path, PrefabBuilder builder) {
    Registry().insert_or_assign(std::move(path), std::move(builder));
}

void Resources::UnregisterPrefab(std::string_view path) {
    const auto it = Registry().find(path);
    if (it != Registry().end()) Registry().erase(it);
}

void Resources::ClearPrefabs() { Registry().clear(); }

bool Resources::HasPrefab(std::string_view path) { return Registry().find(path) != Registry().end(); }

Prefab Resources::LoadPrefab(std::string_view path) {
    const auto it = Registry().find(path);
    if (it == Registry().end() || !it->second) {
        Debug::LogWarning("Resources: no prefab registered at \"" + std::string(path) +
                          "\" (register it with Resources::RegisterPrefab)");
        return {};
    }
    // The Prefab gets its own copy of the builder, so it stays usable if the registration is
    // replaced or removed, even while the builder runs.
    return Prefab(it->first, it->second);
}

GameObject* Resources::Instantiate(std::string_view path, GameObject* parent) {
    return LoadPrefab(path).Instantiate(parent);
}

fs::path Resources::TextFolder() { return fs::path(Application::streamingAssetsPath()) / "resources"; }

std::optional<std::string> Resources::LoadText(std::string_view path) {
    if (!IsSafePath(path)) {
        Debug::LogWarning("Resources: refused text path \"" + std::string(path) +
                          "\" (relative paths inside the resources folder only)");
        return std::nullopt;
    }
    const fs::path base = TextFolder() / std::string(path);
    for (const std::string_view extension : kTextExtensions) {
        if (base.extension() == extension) {
            // A failed read falls through to the loop below, so "a.json" is next tried as
            // "a.json.xml".
            if (auto text = ReadWholeFile(base)) return text;
        }
    }
    for (const std::string_view extension : kTextExtensions) {
        fs::path candidate = base;
        candidate += extension;
        if (auto text = ReadWholeFile(candidate)) return text;
    }
    Debug::LogWarning("Resources: no text asset \"" + std::string(path) + "\" in " + TextFolder().string());
    return std::nullopt;
}
