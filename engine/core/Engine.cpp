/*
 * Owns the single engine state, runs behaviour hooks over it and takes it apart. Hook passes walk
 * lists by index up to a size fixed beforehand; behaviours that leave put null in their slots, and
 * CompactLists closes the gaps later. Queued destroys and system removals also wait for a separate
 * freeing step, FlushDestroys and FreeRemovedSystems. Hooks run with exceptions caught and logged,
 * so one that throws does not stop the rest.
 */
#include "engine/core/Engine.h"

#include <algorithm>
#include <atomic>

#include "engine/core/Debug.h"
#include "engine/core/EngineInternal.h"
#include "engine/core/FrameProfile.h"
#include "engine/core/Random.h"

namespace {
// Deliberately never freed at process exit: objects of other modules (physics bodies, audio
// sources) may outlive their module's statics otherwise. Runners call Engine::Shutdown, which
// destroys every object in order; tests call ResetForTests.
EngineState* g_state = nullptr;
// Kept outside EngineState so that a signal handler never goes through S(), which may allocate;
// allocation is not allowed in a signal handler.
std::atomic<bool> g_signalStop{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the signal flag must be lock-free");
}  // namespace

// Creates the state on first use. EngineState's constructor must not call S(): g_state is still
// null until it returns, so the call would recurse.
EngineState& S() {
    if (!g_state) g_state = new EngineState();  // NOLINT: see g_state
    return *g_state;
}

EngineState::EngineState()
    : active(std::make_unique<Scene>(-1, "Untitled")), dontDestroy(std::make_unique<Scene>(-1, "DontDestroyOnLoad")) {
    EngineAccess::SetSceneLoaded(*active, true);
    EngineAccess::SetSceneLoaded(*dontDestroy, true);
}

// The order matters. Routines go first because they hold raw pointers to their owner behaviours.
// tearingDown is set before the scenes free their objects, and the lists, which may still name
// freed behaviours, are emptied after that. Systems go last, so they still exist while objects are
// destructed.
void EngineState::Teardown() {
    EngineAccess::DestroyAllRoutines();
    tearingDown = true;
    loads.clear();
    active.reset();
    dontDestroy.reset();
    lists[0].clear();
    lists[1].clear();
    lists[2].clear();
    startQueue.clear();
    destroyQueue.clear();
    timedDestroys.clear();
    systemView.clear();
    systems.clear();
    EngineAccess::SystemsChanged();
}

// ---- behaviours ----

void EngineAccess::RunStarts() {
    EngineState& s = S();
    // Only entries present now are handled. With A and B queued, n is 2; if A's Start queues C, C
    // sits at index 2, survives the erase below and waits for the next call.
    std::size_t n = s.startQueue.size();
    for (std::size_t i = 0; i < n; ++i) {
        Behaviour* b = s.startQueue[i];
        if (!b) continue;
        s.startQueue[i] = nullptr;
        b->startQueued_ = false;
        if (b->started_ || !b->activeAndEnabled_ || b->IsDestroyPending() || b->gameObject()->IsDestroyPending()) {
            continue;  // one that is disabled again is queued anew by its next OnEnable
        }
        // Set before Start runs, so a Start that throws still counts as done and is not tried
        // again.
        b->started_ = true;
        UpdateTicking(b);
        SafeCall([b] { b->Start(); });
    }
    s.startQueue.erase(s.startQueue.begin(), s.startQueue.begin() + static_cast<std::ptrdiff_t>(n));
}

namespace {
// n must not exceed list.size(), since slots are read unchecked. The list may grow during the loop
// but must not shrink, which is why RemoveFromLists writes null instead of erasing.
template <void (Behaviour::*Hook)()>
void RunHookList(std::vector<Behaviour*>& list, std::size_t n, bool (*ticking)(const Behaviour*)) {
    // Index access: hooks may add behaviours (the list grows; new ones wait for the next frame).
    const bool profiling = FrameProfile::enabled();
    for (std::size_t i = 0; i < n; ++i) {
        Behaviour* b = list[i];
        if (b && ticking(b)) {
            if (profiling) FrameProfile::Enter(FrameProfile::LayerOf(b));
            try {
                (b->*Hook)();
            } catch (const std::exception& e) {
                Debug::LogException(e);
            } catch (...) {
                Debug::LogException(std::string_view("unknown exception in an engine callback"));
            }
        }
    }
    if (profiling) FrameProfile::Enter(FrameProfile::kEngine);
}
}  // namespace

void EngineAccess::RunList(int which) {
    EngineState& s = S();
    // Passed as a function pointer because ticking_ is private: this lambda shares EngineAccess's
    // friend rights, while RunHookList has none.
    auto ticking = +[](const Behaviour* b) { return b->ticking_; };
    switch (which) {
        case 0: RunHookList<&Behaviour::FixedUpdate>(s.lists[0], s.frameSize[0], ticking); break;
        case 1: RunHookList<&Behaviour::Update>(s.lists[1], s.frameSize[1], ticking); break;
        default: RunHookList<&Behaviour::LateUpdate>(s.lists[2], s.frameSize[2], ticking); break;
    }
}

// Erasing shifts later entries, so every listIndex_ is rewritten: [A, null, B] becomes [A, B] and
// B's index drops from 2 to 1. Must not run during a RunHookList pass, whose n would then be too
// large.
void EngineAccess::CompactLists() {
    EngineState& s = S();
    if (!s.listHoles) return;
    s.listHoles = false;
    for (int k = 0; k < 3; ++k) {
        auto& list = s.lists[k];
        std::erase(list, nullptr);
        for (std::size_t i = 0; i < list.size(); ++i) list[i]->listIndex_[k] = static_cast<int>(i);
    }
}

void EngineAccess::RemoveFromLists(Behaviour* b) {
    EngineState& s = S();
    for (int k = 0; k < 3; ++k) {
        int i = b->listIndex_[k];
        // The slot must still hold b, so an outdated index cannot clear another behaviour's entry.
        if (i >= 0 && static_cast<std::size_t>(i) < s.lists[k].size() && s.lists[k][static_cast<std::size_t>(i)] == b) {
            s.lists[k][static_cast<std::size_t>(i)] = nullptr;
            s.listHoles = true;
        }
        b->listIndex_[k] = -1;
    }
}

std::vector<Behaviour*> EngineAccess::ActiveBehaviours() {
    std::vector<Behaviour*> out;
    GameObject::ForEachActive([&](GameObject* go) {
        for (const auto& c : go->components()) {
            if (auto* b = dynamic_cast<Behaviour*>(c.get())) out.push_back(b);
        }
        return true;
    });
    return out;
}

// ---- destruction ----

void EngineAccess::DestroyGameObjectNow(GameObject* go, bool callbacks) {
    std::vector<GameObject*> subtree;
    CollectSubtree(go, subtree);
    // Callbacks below can free members of the subtree, so each is held as a Ref and checked before
    // use.
    std::vector<Ref<GameObject>> refs(subtree.begin(), subtree.end());
    for (auto& r : refs) {
        GameObject* g = r.get();
        if (!g) continue;
        g->destroyPending_ = true;
        // Indexed, with the size read anew each time, because a callback may add a component and
        // reallocate the vector.
        for (std::size_t i = 0; i < g->components_.size(); ++i) {
            Component* c = g->components_[i].get();
            c->destroyPending_ = true;
            auto* b = dynamic_cast<Behaviour*>(c);
            if (!b) continue;
            if (b->routineCount_ > 0) StopAllRoutines(b);
            UpdateTicking(b);
            if (!callbacks) continue;
            if (b->activeAndEnabled_) {
                b->activeAndEnabled_ = false;
                SafeCall([b] { b->OnDisable(); });
            }
            if (b->awoken_) SafeCall([b] { b->OnDestroy(); });
        }
    }
    // The subtree as it is now (callbacks may have re-parented), children freed before parents.
    subtree.clear();
    CollectSubtree(go, subtree);
    if (Transform* parent = go->transform_->parent_) {
        auto& sib = parent->children_;
        sib.erase(std::find(sib.begin(), sib.end(), go->transform_));
        go->transform_->parent_ = nullptr;
    }
    // Ownership leaves the scenes first and the objects are freed afterwards, so no destructor
    // runs while objects_ is being searched or erased from.
    std::vector<std::unique_ptr<GameObject>> doomed;
    doomed.reserve(subtree.size());
    for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) {
        GameObject* g = *it;
        auto& objects = g->scene_->objects_;
        auto found = std::find_if(objects.begin(), objects.end(), [g](const auto& p) { return p.get() == g; });
        if (found == objects.end()) continue;
        doomed.push_back(std::move(*found));
        objects.erase(found);
    }
    doomed.clear();  // frees them; Behaviour destructors leave the engine's lists
}

void EngineAccess::DestroyComponentNow(Component* c) {
    GameObject* go = c->gameObject_;
    if (auto* b = dynamic_cast<Behaviour*>(c)) {
        if (b->routineCount_ > 0) StopAllRoutines(b);
        UpdateTicking(b);
        if (b->activeAndEnabled_) {
            b->activeAndEnabled_ = false;
            SafeCall([b] { b->OnDisable(); });
        }
        if (b->awoken_) SafeCall([b] { b->OnDestroy(); });
    }
    // Looked up only after the callbacks, which may have changed components_.
    auto& comps = go->components_;
    auto found = std::find_if(comps.begin(), comps.end(), [c](const auto& p) { return p.get() == c; });
    if (found == comps.end()) return;
    std::unique_ptr<Component> doomed = std::move(*found);
    comps.erase(found);
    doomed.reset();
}

void EngineAccess::FlushDestroys() {
    EngineState& s = S();
    // OnDestroy may destroy more; a bounded number of rounds keeps a destroy loop from hanging.
    for (int round = 0; round < 64 && !s.destroyQueue.empty(); ++round) {
        // Moved to a local so that destroys requested from OnDestroy land in the member queue for
        // the next round and cannot invalidate this loop.
        std::vector<Ref<Object>> queue = std::move(s.destroyQueue);
        s.destroyQueue.clear();
        for (auto& r : queue) {
            Object* o = r.get();
            if (!o) continue;
            if (auto* go = dynamic_cast<GameObject*>(o)) {
                DestroyGameObjectNow(go, true);
            } else if (auto* c = dynamic_cast<Component*>(o)) {
                DestroyComponentNow(c);
            }
        }
    }
    if (!s.destroyQueue.empty()) {
        Debug::LogError(
            "Object::Destroy: destroy calls from OnDestroy kept queueing more objects; {} left for the next frame",
            s.destroyQueue.size());
    }
}

// ---- systems ----

namespace {
// Starts at 1 because the cache in Engine::GetSystem starts at 0, so its first call always
// searches.
std::uint64_t g_systemsVersion = 1;  // process-wide: a fresh engine state must not repeat a version
}  // namespace

void EngineAccess::SystemsChanged() { ++g_systemsVersion; }

std::uint64_t Engine::SystemsVersion() { return g_systemsVersion; }

const std::vector<EngineSystem*>& EngineAccess::SystemView() {
    EngineState& s = S();
    if (s.systemsChanged) {
        s.systemsChanged = false;
        s.systemView.clear();
        for (auto& e : s.systems) {
            if (!e.removed) s.systemView.push_back(e.system.get());
        }
    }
    return s.systemView;
}

void EngineAccess::FreeRemovedSystems() {
    EngineState& s = S();
    bool any = std::any_of(s.systems.begin(), s.systems.end(), [](const auto& e) { return e.removed; });
    if (!any) return;
    std::erase_if(s.systems, [](const auto& e) { return e.removed; });
    s.systemsChanged = true;
}

EngineSystem* Engine::AddSystem(std::unique_ptr<EngineSystem> system, int order) {
    if (!system) return nullptr;
    EngineState& s = S();
    EngineSystem* raw = system.get();
    EngineState::SystemEntry entry{std::move(system), order, ++s.systemSeq, false};
    // Equal orders keep registration order, as seq only rises. With (-100, 1), (0, 2), (100, 3)
    // present, a new (0, 4) goes in just before (100, 3).
    auto pos = std::upper_bound(s.systems.begin(), s.systems.end(), entry, [](const auto& a, const auto& b) {
        return a.order < b.order || (a.order == b.order && a.seq < b.seq);
    });
    s.systems.insert(pos, std::move(entry));
    s.systemsChanged = true;
    EngineAccess::SystemsChanged();
    return raw;
}

void Engine::RemoveSystem(EngineSystem* system) {
    EngineState& s = S();
    for (auto& e : s.systems) {
        if (e.system.get() == system && !e.removed) {
            // Only marked here, so a system removed from inside its own hook is not freed while
            // running; FreeRemovedSystems does that later. Marking before Shutdown also makes a
            // nested RemoveSystem for it do nothing.
            e.removed = true;
            s.systemsChanged = true;
            EngineAccess::SystemsChanged();
            SafeCall([&] { system->Shutdown(); });
        }
    }
}

std::vector<EngineSystem*> Engine::Systems() { return EngineAccess::SystemView(); }

// ---- messages ----

namespace {
// A null or inactive target gets nothing. Behaviours are not filtered by their own enabled state,
// and the index loop tolerates a handler that adds components.
template <class F>
void ForBehavioursOf(GameObject* target, F&& f) {
    if (!target || !target->activeInHierarchy()) return;
    const auto& comps = target->components();
    for (std::size_t i = 0; i < comps.size(); ++i) {
        if (auto* b = dynamic_cast<Behaviour*>(comps[i].get())) SafeCall([&] { f(b); });
    }
}
}  // namespace

void Engine::SendTriggerEnter(GameObject* target, Collider* other) {
    ForBehavioursOf(target, [other](Behaviour* b) { b->OnTriggerEnter(other); });
}

void Engine::SendTriggerExit(GameObject* target, Collider* other) {
    ForBehavioursOf(target, [other](Behaviour* b) { b->OnTriggerExit(other); });
}

void Engine::SetApplicationPaused(bool paused) {
    EngineState& s = S();
    if (s.paused == paused) return;
    // Stored before the callbacks, so applicationPaused() already gives the new value inside them.
    s.paused = paused;
    for (Behaviour* b : EngineAccess::ActiveBehaviours()) {
        Ref<Behaviour> alive(b);
        if (alive) SafeCall([&] { b->OnApplicationPause(paused); });
    }
}

bool Engine::applicationPaused() { return S().paused; }

void Engine::SetApplicationFocused(bool focused) {
    EngineState& s = S();
    if (s.focused == focused) return;
    s.focused = focused;
    for (Behaviour* b : EngineAccess::ActiveBehaviours()) {
        Ref<Behaviour> alive(b);
        if (alive) SafeCall([&] { b->OnApplicationFocus(focused); });
    }
}

// ---- run control ----

void Engine::Quit() { S().quit = true; }

bool Engine::quitRequested() { return S().quit || g_signalStop.load(std::memory_order_relaxed); }

void Engine::RequestStopFromSignal() { g_signalStop.store(true, std::memory_order_relaxed); }

void Engine::AddShutdownHook(std::function<void()> hook) {
    if (hook) S().shutdownHooks.push_back(std::move(hook));
}

void Engine::Shutdown() {
    EngineState& s = S();
    if (s.shutdownDone) return;
    // Set first, so a callback that calls Shutdown again returns at once.
    s.shutdownDone = true;
    s.quit = true;
    for (Behaviour* b : EngineAccess::ActiveBehaviours()) {
        Ref<Behaviour> alive(b);
        if (alive) SafeCall([&] { b->OnApplicationQuit(); });
    }
    // Every object goes, with OnDisable/OnDestroy, as when the common engine quits.
    for (Scene* scene : {s.active.get(), s.dontDestroy.get()}) {
        // Held as Refs because one root's callbacks may destroy another root.
        std::vector<Ref<GameObject>> roots;
        for (GameObject* root : scene->GetRootGameObjects()) roots.emplace_back(root);
        for (auto& r : roots) {
            if (GameObject* root = r.get()) EngineAccess::DestroyGameObjectNow(root, true);
        }
    }
    s.loads.clear();
    s.destroyQueue.clear();
    EngineAccess::DestroyAllRoutines();
    // Hooks run after every OnDestroy above, so a hook that saves data sees what those callbacks
    // changed. Moving the list out lets a hook call AddShutdownHook without disturbing this loop,
    // though that late hook is not run.
    auto hooks = std::move(s.shutdownHooks);
    s.shutdownHooks.clear();
    for (auto& h : hooks) SafeCall(h);
    auto view = EngineAccess::SystemView();
    // Reverse of the running order: the system that runs last in each frame shuts down first.
    for (auto it = view.rbegin(); it != view.rend(); ++it) SafeCall([&] { (*it)->Shutdown(); });
}

void Engine::ResetForTests() {
    if (g_state) {
        // g_state must stay set during Teardown, because the helpers it calls may reach the state
        // through S(), which would otherwise create a second one.
        g_state->Teardown();
        delete g_state;  // NOLINT: see g_state
        g_state = nullptr;
    }
    // Lives outside EngineState, so deleting the state does not clear it.
    g_signalStop.store(false);
    Random::InitState(Random::kDefaultSeed);
    S();
}
