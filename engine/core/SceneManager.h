#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/AsyncOperation.h"
#include "engine/core/Scene.h"

// Scenes by build index (and name), each made by a builder function that creates its objects
// (GameObject::Create inside the builder puts them into the scene being built; their Awake and
// OnEnable run when the scene is activated, so values the builder sets are seen in Awake).
//
// Loading a scene (single mode): the builder runs into a new, not yet loaded scene; at
// activation the old active scene's objects are destroyed (OnDisable/OnDestroy; those moved to
// DontDestroyOnLoad survive), then the new scene becomes active and its objects are activated
// in creation order; their Start runs at the beginning of the next frame. All of it happens at
// the end of a frame, after the deferred destroys (see FrameLoop.cpp). Main thread only.
class SceneManager {
public:
    using Builder = std::function<void(Scene&)>;

    // Replaces an earlier registration of the same index.
    static void RegisterScene(int buildIndex, std::string name, Builder builder);
    static int sceneCountInBuildSettings();
    // -1 when not registered.
    static int BuildIndexOf(std::string_view name);

    // Loads at the end of the current frame (builder and activation in one go). Unknown index:
    // error log, nothing happens.
    static void LoadScene(int buildIndex);
    static void LoadScene(std::string_view name);
    // Loads over several frames: the builder runs at the end of the next frame (progress 0.9),
    // activation at the end of the first frame after that in which allowSceneActivation is true
    // (progress 1, isDone, completion callbacks). Unknown index: error log, nullptr.
    static std::shared_ptr<AsyncOperation> LoadSceneAsync(int buildIndex);
    static std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string_view name);

    static Scene& GetActiveScene();
    static Scene& DontDestroyOnLoadScene();

    // Called after each scene activation with the new active scene.
    static void AddSceneLoadedListener(std::function<void(Scene&)> listener);
};
