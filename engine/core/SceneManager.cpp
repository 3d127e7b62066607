#include "engine/core/SceneManager.h"

#include "engine/core/Debug.h"
#include "engine/core/EngineInternal.h"

void SceneManager::RegisterScene(int buildIndex, std::string name, Builder builder) {
    S().registry[buildIndex] = EngineState::SceneEntry{std::move(name), std::move(builder)};
}

int SceneManager::sceneCountInBuildSettings() { return static_cast<int>(S().registry.size()); }

int SceneManager::BuildIndexOf(std::string_view name) {
    for (const auto& [index, entry] : S().registry) {
        if (entry.name == name) return index;
    }
    return -1;
}

namespace {
bool Known(int buildIndex, const char* call) {
    if (S().registry.count(buildIndex)) return true;
    Debug::LogError(
        "SceneManager::{}({}): no scene with this build index; register it with SceneManager::RegisterScene", call,
        buildIndex);
    return false;
}
}  // namespace

void SceneManager::LoadScene(int buildIndex) {
    if (!Known(buildIndex, "LoadScene")) return;
    EngineState::PendingLoad load;
    load.buildIndex = buildIndex;
    load.requestFrame = S().frameCount;
    S().loads.push_back(std::move(load));
}

void SceneManager::LoadScene(std::string_view name) {
    int index = BuildIndexOf(name);
    if (index < 0) {
        Debug::LogError("SceneManager::LoadScene(\"{}\"): no scene with this name is registered", name);
        return;
    }
    LoadScene(index);
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(int buildIndex) {
    if (!Known(buildIndex, "LoadSceneAsync")) return nullptr;
    EngineState::PendingLoad load;
    load.buildIndex = buildIndex;
    load.op = std::make_shared<AsyncOperation>();
    load.requestFrame = S().frameCount;
    auto op = load.op;
    S().loads.push_back(std::move(load));
    return op;
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(std::string_view name) {
    int index = BuildIndexOf(name);
    if (index < 0) {
        Debug::LogError("SceneManager::LoadSceneAsync(\"{}\"): no scene with this name is registered", name);
        return nullptr;
    }
    return LoadSceneAsync(index);
}

Scene& SceneManager::GetActiveScene() { return *S().active; }

Scene& SceneManager::DontDestroyOnLoadScene() { return *S().dontDestroy; }

void SceneManager::AddSceneLoadedListener(std::function<void(Scene&)> listener) {
    if (listener) S().sceneLoadedListeners.push_back(std::move(listener));
}

// ---- loading (end of frame, from FrameLoop.cpp) ----

// Runs the builder into a new scene that is not loaded yet (its objects stay inactive).
// A builder that throws is reported and its half-built scene dropped; the old scene stays.
std::unique_ptr<Scene> EngineAccess::BuildScene(int buildIndex) {
    EngineState& s = S();
    auto it = s.registry.find(buildIndex);
    if (it == s.registry.end()) return nullptr;
    auto scene = std::make_unique<Scene>(buildIndex, it->second.name);
    auto builder = it->second.builder;  // a copy: the builder may register scenes
    Scene* previousTarget = s.buildTarget;
    s.buildTarget = scene.get();
    bool ok = true;
    try {
        if (builder) builder(*scene);
    } catch (const std::exception& e) {
        Debug::LogError("Scene '{}' (build index {}): its builder failed: {}; the scene is not loaded", scene->name(),
                        buildIndex, e.what());
        ok = false;
    }
    s.buildTarget = previousTarget;
    if (!ok) return nullptr;
    return scene;
}

// Destroys the old active scene's objects (callbacks run), then activates the new scene.
void EngineAccess::ActivateScene(std::unique_ptr<Scene> scene) {
    EngineState& s = S();
    if (s.active) {
        // The old scene stays active while its objects are destroyed, so objects created from
        // their OnDisable/OnDestroy land in it (and are freed with it, without callbacks).
        std::vector<Ref<GameObject>> roots;
        for (GameObject* root : s.active->GetRootGameObjects()) roots.emplace_back(root);
        for (auto& r : roots) {
            if (GameObject* root = r.get()) DestroyGameObjectNow(root, true);
        }
    }
    std::unique_ptr<Scene> old = std::move(s.active);
    s.active = std::move(scene);
    old.reset();
    SetSceneLoaded(*s.active, true);
    for (GameObject* root : s.active->GetRootGameObjects()) {
        Ref<GameObject> r(root);
        if (r) Propagate(root);
    }
    auto listeners = s.sceneLoadedListeners;
    for (auto& l : listeners) SafeCall([&] { l(*s.active); });
}

// One step of the load queue per frame end. Loads are done in request order; one that waits
// for its activation holds back the ones behind it (as in the common engine).
void EngineAccess::ProcessSceneLoads() {
    EngineState& s = S();
    std::size_t pending = s.loads.size();
    for (std::size_t i = 0; i < pending && !s.loads.empty();) {
        EngineState::PendingLoad& load = s.loads.front();
        if (!load.op) {
            // LoadScene: build and activate now.
            int index = load.buildIndex;
            s.loads.erase(s.loads.begin());
            ++i;
            if (auto scene = BuildScene(index)) ActivateScene(std::move(scene));
            continue;
        }
        if (load.builtFrame < 0) {
            if (load.requestFrame >= s.frameCount) break;  // requested this frame: builds next frame
            load.scene = BuildScene(load.buildIndex);
            load.builtFrame = s.frameCount;
            if (!load.scene) {
                auto op = load.op;
                s.loads.erase(s.loads.begin());
                ++i;
                CompleteOperation(*op);  // done without a scene; the error was logged
                continue;
            }
            SetProgress(*load.op, 0.9f);
            break;
        }
        if (load.builtFrame >= s.frameCount || !load.op->allowSceneActivation()) break;
        auto op = load.op;
        auto scene = std::move(load.scene);
        s.loads.erase(s.loads.begin());
        ++i;
        ActivateScene(std::move(scene));
        CompleteOperation(*op);
    }
}
