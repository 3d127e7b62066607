#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/Ref.h"

class GameObject;

// Base of every engine object (GameObject and Component). Not copyable; owned by its scene
// (GameObjects) or its GameObject (Components) and freed at the end of the frame in which it was
// destroyed. Raw pointers to it do not own it; keep a Ref<T> when it may be destroyed meanwhile.
class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // Unique per process run, never reused; positive.
    int GetInstanceID() const { return instanceId_; }

    // A Component's name is its GameObject's name.
    virtual const std::string& name() const { return name_; }
    virtual void SetName(std::string name) { name_ = std::move(name); }

    // True from the Destroy() call until the object is freed at the end of the frame.
    bool IsDestroyPending() const { return destroyPending_; }

    // Queues `object` (a GameObject with its children and components, or one Component) for
    // destruction at the end of the current frame. Its behaviours stop getting FixedUpdate,
    // Update and LateUpdate at once; at the end of the frame OnDisable (if enabled and active)
    // and OnDestroy (if awoken) run, it is freed, and every Ref to it reads null afterwards.
    // A Transform cannot be destroyed on its own (destroy its GameObject). nullptr is ignored.
    static void Destroy(Object* object);
    // The same after `delaySeconds` of scaled game time.
    static void Destroy(Object* object, float delaySeconds);
    // Moves the root of `object`'s hierarchy into the DontDestroyOnLoad scene, so scene loads
    // do not destroy it.
    static void DontDestroyOnLoad(GameObject* object);

    // The shared token behind Ref<T>; expires when this object is freed.
    const std::shared_ptr<ObjectAliveToken>& aliveToken() const { return alive_; }

protected:
    std::string name_;

private:
    friend struct EngineAccess;
    int instanceId_;
    bool destroyPending_ = false;
    std::shared_ptr<ObjectAliveToken> alive_;
};
