#pragma once

#include <memory>
#include <string>
#include <vector>

class GameObject;

// A set of GameObjects that are loaded and unloaded together; owns them. The engine always has
// the active scene (initially an empty "Untitled" scene, build index -1) and the
// "DontDestroyOnLoad" scene (build index -1) for objects that survive scene loads.
// Scenes are made by builder functions registered with SceneManager. Main thread only.
class Scene {
public:
    Scene(int buildIndex, std::string name);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    int buildIndex() const { return buildIndex_; }
    const std::string& name() const { return name_; }
    // Activated: its objects take part in the frame. False while its builder is running and
    // until activation of an async load.
    bool isLoaded() const { return loaded_; }

    std::vector<GameObject*> GetRootGameObjects() const;
    int rootCount() const;
    // Every object of the scene (not freed yet), in creation order.
    const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }

private:
    friend struct EngineAccess;
    friend class GameObject;
    int buildIndex_;
    std::string name_;
    bool loaded_ = false;
    std::vector<std::unique_ptr<GameObject>> objects_;
};
