#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

class GameObject;

// Builds a prefab's object tree under `parent` (nullptr: a root object) and returns its root.
using PrefabBuilder = std::function<GameObject*(GameObject* parent)>;

// A registered prefab, as the common engine's Resources.Load returns it: a template that can
// be instantiated any number of times. Cheap to copy.
class Prefab {
public:
    Prefab() = default;
    Prefab(std::string path, PrefabBuilder builder) : path_(std::move(path)), builder_(std::move(builder)) {}

    explicit operator bool() const { return static_cast<bool>(builder_); }
    const std::string& path() const { return path_; }
    // Runs the builder with activation held back (Awake/OnEnable run once it returns, as for a
    // prefab), then returns the new root; nullptr for an empty Prefab.
    GameObject* Instantiate(GameObject* parent = nullptr) const;

private:
    std::string path_;
    PrefabBuilder builder_;
};

// Resources by path: prefab builders registered in code ("Prefab/LoadingPanel"), and text assets
// read from the packaged assets folder's resources/ subfolder. The prefab registry is main
// thread only; LoadText only reads files and may run on any thread.
//
// Paths are relative, '/'-separated, and never leave the resources folder: an empty path, an
// absolute one, a "." or ".." component, an empty component, a backslash or a control character
// is refused with a log line.
class Resources {
public:
    // Registers (or replaces) the builder for `path`.
    static void RegisterPrefab(std::string path, PrefabBuilder builder);
    static void UnregisterPrefab(std::string_view path);
    // Forgets every registration (tests).
    static void ClearPrefabs();
    static bool HasPrefab(std::string_view path);

    // The prefab registered under `path`; an empty Prefab and a log line when there is none.
    static Prefab LoadPrefab(std::string_view path);
    // LoadPrefab(path).Instantiate(parent); nullptr and a log line for an unknown path.
    static GameObject* Instantiate(std::string_view path, GameObject* parent = nullptr);

    // Text of resources/PATH.xml, .json or .txt (tried in that order; a path that already names
    // one of them is read as it is). nullopt, with a log line, when the path is refused or no
    // such file is readable.
    static std::optional<std::string> LoadText(std::string_view path);

    // The folder LoadText reads: Application::streamingAssetsPath()/resources.
    static std::filesystem::path TextFolder();
    static bool IsSafePath(std::string_view path);
};
