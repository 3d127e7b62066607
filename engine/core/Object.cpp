/*
 * Gives each object its id and the token its Refs watch, and turns destroy requests into marks and
 * queue entries. An immediate request flags the object and queues it; a delayed one waits in a
 * separate timed list.
 */
#include "engine/core/Object.h"

#include "engine/core/Debug.h"
#include "engine/core/EngineInternal.h"
#include "engine/core/Time.h"

namespace {
int g_nextInstanceId = 0;
}

const std::shared_ptr<ObjectAliveToken>& AliveTokenOf(const Object* object) { return object->aliveToken(); }

Object::Object() : instanceId_(++g_nextInstanceId), alive_(std::make_shared<ObjectAliveToken>()) {
    alive_->object = this;
}

Object::~Object() {
    // Cleared for anyone still holding a shared copy of the token; the weak pointers in Refs
    // expire once the last copy is dropped.
    alive_->object = nullptr;
    alive_.reset();
}

void Object::Destroy(Object* object) {
    // Also skips a child or component already marked through its GameObject, so it is not queued
    // again.
    if (!object || object->destroyPending_) return;
    if (dynamic_cast<Transform*>(object)) {
        Debug::LogError("Object::Destroy: a Transform cannot be destroyed on its own; destroy its GameObject instead");
        return;
    }
    if (auto* go = dynamic_cast<GameObject*>(object)) {
        // Mark the whole subtree so it stops ticking for the rest of the frame.
        std::vector<GameObject*> subtree;
        EngineAccess::CollectSubtree(go, subtree);
        for (GameObject* g : subtree) {
            EngineAccess::SetDestroyPending(g);
            for (const auto& c : g->components()) {
                EngineAccess::SetDestroyPending(c.get());
                if (auto* b = dynamic_cast<Behaviour*>(c.get())) EngineAccess::UpdateTicking(b);
            }
        }
    } else {
        EngineAccess::SetDestroyPending(object);
        if (auto* b = dynamic_cast<Behaviour*>(object)) EngineAccess::UpdateTicking(b);
    }
    // Only the object passed in is queued; the rest of its subtree is just marked.
    S().destroyQueue.emplace_back(object);
}

void Object::Destroy(Object* object, float delaySeconds) {
    if (!object) return;
    if (delaySeconds <= 0.0f) {
        Destroy(object);
        return;
    }
    // Not marked pending yet. The Ref reads null if the object is freed earlier; at game time 10 a
    // delay of 2.5 falls due at 12.5.
    S().timedDestroys.push_back({Ref<Object>(object), Time::timeAsDouble() + delaySeconds});
}

void Object::DontDestroyOnLoad(GameObject* object) {
    if (!object) return;
    GameObject* root = object;
    while (root->transform()->parent()) root = root->transform()->parent()->gameObject();
    if (root->scene() == S().dontDestroy.get()) return;
    EngineAccess::MoveSubtreeToScene(root, S().dontDestroy.get());
    EngineAccess::Propagate(root);
}
