#include "eventbus/GameEventBus.h"

#include <atomic>
#include <deque>
#include <optional>

#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/ThreadAnnotations.h"
#include "eventbus/WorkerPool.h"

namespace {

// The static defaults of the facade. Never destroyed: worker threads may still post while the
// process ends, after static destructors have begun.
struct SharedState {
    SharedState() { EventBus::getInstance(); }  // the bus exists before any worker can reach it

    RecursiveMutex lockQueue;  // never held during a dispatch
    std::deque<PostedEvent> updateQueue GUARDED_BY(lockQueue);
    std::deque<PostedEvent> fixedQueue GUARDED_BY(lockQueue);
    std::atomic<bool> isQuit{false};
};

SharedState& State() {
    static SharedState* const state = std::make_unique<SharedState>().release();
    return *state;
}

// The front of the UPDATE (`update`) or FIXEDUPDATE queue, taken under the queue lock.
std::optional<PostedEvent> TakeFront(bool update) {
    SharedState& state = State();
    MutexLock lock(state.lockQueue);
    std::deque<PostedEvent>& queue = update ? state.updateQueue : state.fixedQueue;
    if (queue.empty()) return std::nullopt;
    PostedEvent front = std::move(queue.front());
    queue.pop_front();
    return front;
}

}  // namespace

GameEventBus* GameEventBus::Instance() {
    if (State().isQuit.load()) return nullptr;
    if (!instance) {
        GameObject* object = GameObject::Create("GameEventBus");
        instance = object->AddComponent<GameEventBus>();
        Object::DontDestroyOnLoad(object);
    }
    return instance.get();
}

void GameEventBus::initBus() { Instance(); }

void GameEventBus::PostDelayed(const PostedEvent& eventIns, int delaySecond) {
    DelayDo(WaitForSeconds{static_cast<float>(delaySecond)}, [eventIns] { Post(eventIns); });
}

void GameEventBus::PostAsync(const PostedEvent& eventIns) {
    // The task refers to the static state only, never to this component, which may be gone by then.
    WorkerPool::Shared().Submit([eventIns] { Post(eventIns); });
}

void GameEventBus::Post(const PostedEvent& eventIns) {
    eventBus().post(eventIns);
    Enqueue(eventIns);
}

void GameEventBus::Enqueue(const PostedEvent& eventIns) {
    SharedState& state = State();
    if (state.isQuit.load()) return;
    MutexLock lock(state.lockQueue);
    state.updateQueue.push_back(eventIns);
    state.fixedQueue.push_back(eventIns);
}

bool GameEventBus::isQuit() { return State().isQuit.load(); }

std::size_t GameEventBus::PendingUpdateEvents() {
    MutexLock lock(State().lockQueue);
    return State().updateQueue.size();
}

std::size_t GameEventBus::PendingFixedEvents() {
    MutexLock lock(State().lockQueue);
    return State().fixedQueue.size();
}

void GameEventBus::ResetForTests() {
    SharedState& state = State();
    {
        MutexLock lock(state.lockQueue);
        state.updateQueue.clear();
        state.fixedQueue.clear();
    }
    state.isQuit.store(false);
    instance = nullptr;
}

void GameEventBus::Awake() { State().isQuit.store(false); }

void GameEventBus::Start() { WorkerPool::Shared().SetMaxThreads(kMaxWorkerThreads); }

void GameEventBus::Update() {
    // A failing handler's exception goes to the frame loop, which logs it; the event is not
    // re-queued.
    if (std::optional<PostedEvent> next = TakeFront(true)) eventBus().postMainUd(*next);
}

void GameEventBus::FixedUpdate() {
    if (std::optional<PostedEvent> next = TakeFront(false)) eventBus().postMainFUd(*next);
}

void GameEventBus::OnDisable() { State().isQuit.store(true); }

void GameEventBus::OnDestroy() { State().isQuit.store(true); }

void GameEventBus::OnApplicationQuit() { State().isQuit.store(true); }
