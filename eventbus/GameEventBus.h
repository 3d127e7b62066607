#pragma once

#include <cstddef>
#include <memory>
#include <typeindex>
#include <utility>

#include "engine/core/Ref.h"
#include "engine/delay/DelayBehaviour.h"
#include "eventbus/EventBus.h"
#include "eventbus/PostedEvent.h"

// The process-wide face of the event bus, an engine component on a scene object "GameEventBus"
// that survives scene loads. It turns frame and physics ticks into main-thread dispatches: each
// posted event enters two queues, and the component delivers at most one event per frame from
// the UPDATE queue (in Update) and at most one per physics step from the FIXEDUPDATE queue (in
// FixedUpdate), in posting order. Plain handlers run at once on the posting thread.
//
// Threads: Instance(), initBus() and PostEventDelay() are main-thread calls (they touch engine
// objects). PostEvent, PostEventAsync, postOnMainThread and the (un)registrations may be called
// from any thread: they use only the static state below — the shared EventBus (its own locks),
// the two queues under `lockQueue` (never held during a dispatch) and the atomic `isQuit`.
//
// Posting keeps the event alive until its last delivery: a std::shared_ptr is shared (handlers
// see that very object, so a bean can be posted again), any other object is copied.
//
// Once the facade is disabled or destroyed, or the app quits, `isQuit` is true: Instance() yields
// nullptr, nothing more is queued, and main-thread handlers get no further events.
class GameEventBus : public VelomarkAds::DelayBehaviour {
public:
    // The facade; creates it when there is no live one. nullptr once `isQuit` is set.
    static GameEventBus* Instance();
    // Creates the facade if needed.
    static void initBus();

    template <class T>
    static void Register(T& subscriber) {
        eventBus().registerSubscriber(subscriber);
    }
    // Removes the subscriber's plain handlers for eventType.
    template <class T>
    static void Unregister(const T& subscriber, std::type_index eventType) {
        eventBus().unregister(subscriber, eventType);
    }
    // Removes its main-thread handlers (both execute types) for eventType.
    template <class T>
    static void UnregisterMainThread(const T& subscriber, std::type_index eventType) {
        eventBus().unregisterMain(subscriber, eventType);
    }
    template <class T>
    static void UnregisterAll(const T& subscriber, std::type_index eventType) {
        Unregister(subscriber, eventType);
        UnregisterMainThread(subscriber, eventType);
    }

    // The posting operations take a std::shared_ptr<E> (shared), a PostedEvent, or any other event
    // object (copied).

    // Plain handlers at once on this thread, then queued for the main-thread handlers.
    template <class E>
    void PostEvent(E&& eventIns) {
        Post(PostedEvent::From(std::forward<E>(eventIns)));
    }

    // PostEvent after `delaySecond` seconds of game time, through DelayDo on this component: dropped
    // when the facade's object is inactive, abandoned if it is deactivated or destroyed meanwhile.
    template <class E>
    void PostEventDelay(E&& eventIns, int delaySecond) {
        PostDelayed(PostedEvent::From(std::forward<E>(eventIns)), delaySecond);
    }

    // PostEvent on a background worker (at most 5 of them once the facade has started); returns
    // at once. Plain handlers then run on that worker.
    template <class E>
    void PostEventAsync(E&& eventIns) {
        PostAsync(PostedEvent::From(std::forward<E>(eventIns)));
    }

    // The queueing half of PostEvent.
    template <class E>
    void postOnMainThread(E&& eventIns) {
        Enqueue(PostedEvent::From(std::forward<E>(eventIns)));
    }

    static bool isQuit();
    // Events waiting for the frame step / the physics step.
    static std::size_t PendingUpdateEvents();
    static std::size_t PendingFixedEvents();
    // Upper bound of the background worker pool once the facade has started.
    static constexpr std::size_t kMaxWorkerThreads = 5;

    // Back to the start state of a process: empty queues, `isQuit` false, no facade (the engine's
    // own reset frees the scene object). Tests only; main thread, with no posts in flight.
    static void ResetForTests();

    void Awake() override;
    void Start() override;
    void Update() override;
    void FixedUpdate() override;
    void OnDisable() override;
    void OnDestroy() override;
    void OnApplicationQuit() override;

private:
    static EventBus& eventBus() { return EventBus::getInstance(); }
    static void Post(const PostedEvent& eventIns);
    void PostDelayed(const PostedEvent& eventIns, int delaySecond);
    static void PostAsync(const PostedEvent& eventIns);
    static void Enqueue(const PostedEvent& eventIns);

    static inline Ref<GameEventBus> instance;
};
