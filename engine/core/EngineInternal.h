#pragma once

// Private to engine/core: the engine's state and the friend through which the .cpp files of
// this folder reach the private parts of objects. Other modules use the public headers only.

#include <atomic>
#include <coroutine>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/AsyncOperation.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Debug.h"
#include "engine/core/EngineSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"

// One started (top-level) routine.
struct RoutineState {
    std::uint64_t id = 0;
    Behaviour* owner = nullptr;
    Routine::Handle top;
    std::coroutine_handle<> current;  // innermost frame of the nested chain
    WaitSpec wait;
    std::int64_t waitFrame = 0;  // Time::frameCount() when it suspended
    std::uint64_t waitTick = 0;  // pass tick when it suspended (end-of-frame and fixed waits)
    double until = 0.0;          // Seconds / SecondsRealtime target
    bool running = false;
    bool failed = false;
    bool abandoned = false;
    bool finished = false;
};

struct EngineState {
    // ---- time (seconds) ----
    double time = 0.0;
    double unscaledTime = 0.0;
    double fixedTime = 0.0;
    double deltaTime = 0.0;
    double unscaledDeltaTime = 0.0;
    double fixedDeltaTime = 0.02;
    double timeScale = 1.0;
    double maximumDeltaTime = 1.0 / 3.0;
    std::int64_t frameCount = 0;
    bool inFixedStep = false;

    // ---- scenes ----
    struct SceneEntry {
        std::string name;
        std::function<void(Scene&)> builder;
    };
    std::map<int, SceneEntry> registry;
    std::unique_ptr<Scene> active;
    std::unique_ptr<Scene> dontDestroy;
    Scene* buildTarget = nullptr;  // scene whose builder is running
    struct PendingLoad {
        int buildIndex = -1;
        std::shared_ptr<AsyncOperation> op;  // null for LoadScene
        std::int64_t requestFrame = 0;
        std::int64_t builtFrame = -1;
        std::unique_ptr<Scene> scene;  // built, waiting for activation
    };
    std::vector<PendingLoad> loads;
    std::vector<std::function<void(Scene&)>> sceneLoadedListeners;

    // ---- behaviours: 0 FixedUpdate, 1 Update, 2 LateUpdate ----
    std::vector<Behaviour*> lists[3];
    std::size_t frameSize[3] = {0, 0, 0};  // entries that take part in the current frame
    bool listHoles = false;
    std::vector<Behaviour*> startQueue;

    // ---- instantiation ----
    int instantiateDepth = 0;
    std::vector<Ref<GameObject>> instantiated;

    // ---- destruction ----
    std::vector<Ref<Object>> destroyQueue;
    struct TimedDestroy {
        Ref<Object> object;
        double at;
    };
    std::vector<TimedDestroy> timedDestroys;

    // ---- routines ----
    std::vector<std::unique_ptr<RoutineState>> routines;
    std::unordered_map<std::uint64_t, RoutineState*> routineById;
    std::uint64_t nextRoutineId = 0;
    std::uint64_t passTick = 0;
    int waiting[7] = {};  // suspended routines per WaitKind, so passes with none are skipped
    bool routineFinishedSinceCompact = false;

    // ---- systems ----
    struct SystemEntry {
        std::unique_ptr<EngineSystem> system;
        int order;
        std::uint64_t seq;
        bool removed;
    };
    std::vector<SystemEntry> systems;       // sorted by (order, seq)
    std::vector<EngineSystem*> systemView;  // the live ones, rebuilt when systemsChanged
    bool systemsChanged = false;
    std::uint64_t systemSeq = 0;

    // ---- flags ----
    bool quit = false;
    bool paused = false;
    bool focused = true;
    bool shutdownDone = false;
    std::vector<std::function<void()>> shutdownHooks;

    EngineState();
    bool tearingDown = false;  // Teardown() runs: objects free without engine bookkeeping

    // Frees routines, scenes and objects (no callbacks), then systems.
    void Teardown();
};

EngineState& S();

// The friend of Object, GameObject, Component, Behaviour, Transform, Scene and AsyncOperation.
struct EngineAccess {
    // lifecycle
    static void Propagate(GameObject* go);
    static void Sync(Behaviour* b);
    static void UpdateTicking(Behaviour* b);
    static void Register(Behaviour* b, std::uint8_t hooks);
    static bool ComputeActive(const GameObject* go);
    static void SetDestroyPending(Object* o) { o->destroyPending_ = true; }

    // structure
    static std::unique_ptr<GameObject> NewGameObject(std::string name);
    static void MoveSubtreeToScene(GameObject* root, Scene* scene);
    static void CollectSubtree(GameObject* root, std::vector<GameObject*>& out);

    // destruction
    static void DestroyGameObjectNow(GameObject* go, bool callbacks);
    static void DestroyComponentNow(Component* c);
    static void FlushDestroys();
    static void RemoveFromLists(Behaviour* b);

    // routines
    static void StopAllRoutines(Behaviour* b);
    static void StopRoutine(RoutineState* st);
    static void Step(RoutineState* st);
    static void Finish(RoutineState* st);
    static void RunFramePass();
    static void RunTickPass(WaitKind kind);
    static void CompactRoutines();
    static void DestroyAllRoutines();

    // scenes
    static Scene* LoadedScenes(int i);  // 0 active, 1 dontDestroy, nullptr past the end
    static std::unique_ptr<Scene> BuildScene(int buildIndex);
    static void ActivateScene(std::unique_ptr<Scene> scene);
    static void ProcessSceneLoads();
    static void SetSceneLoaded(Scene& s, bool loaded) { s.loaded_ = loaded; }
    static std::vector<std::unique_ptr<GameObject>>& Objects(Scene& s) { return s.objects_; }
    static void CompleteOperation(AsyncOperation& op) { op.Complete(); }
    static void SetProgress(AsyncOperation& op, float p) { op.progress_ = p; }

    // behaviours
    static void RunStarts();
    static void RunList(int which);
    static void CompactLists();
    static std::vector<Behaviour*> ActiveBehaviours();
    static const std::vector<EngineSystem*>& SystemView();
    static void SystemsChanged();  // a system was added or removed, or the engine reset
    static void FreeRemovedSystems();

    // misc
    static GameObject*& ConstructingOwner() { return GameObject::ConstructingOwner(); }
};

// Runs a hook; an exception is logged and does not escape (as the common engine does).
template <class F>
inline void SafeCall(F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        Debug::LogException(e);
    } catch (...) {
        Debug::LogException(std::string_view("unknown exception in an engine callback"));
    }
}
