#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/math/Vector3.h"

class GameObject;

// A pool of scene objects built by one builder. Get() hands out an inactive pooled object (or
// builds a new one), places it and activates it; Return()/ReturnAll() deactivate objects, which
// makes them available again. Objects destroyed by someone else are dropped from the pool.
// Main thread only.
class ObjectPool {
public:
    // `builder` makes one object (e.g. GameObject::Instantiate of a prefab); the pool
    // deactivates it and names it after the pool.
    ObjectPool(std::string name, std::function<GameObject*()> builder);

    const std::string& name() const { return name_; }

    // Builds objects until `count` exist.
    void Prewarm(int count);
    // An object at `position` (world), active. nullptr only when the builder fails.
    GameObject* Get(Vector3 position);
    GameObject* Get();
    // Deactivates one object of this pool (others are ignored).
    void Return(GameObject* object);
    // Deactivates every object the pool has handed out.
    void ReturnAll();

    int countAll() const;
    int countActive() const;

private:
    GameObject* Build();
    void DropDestroyed();

    std::string name_;
    std::function<GameObject*()> builder_;
    std::vector<Ref<GameObject>> objects_;
};

// Pools by name (the game registers one per item template, under the template's name).
class PoolRegistry {
public:
    // Registers a pool, replacing none: registering a taken name returns the existing pool.
    ObjectPool& Register(std::string name, std::function<GameObject*()> builder, int prewarm = 0);
    ObjectPool* Find(std::string_view name) const;
    void Clear();

private:
    std::map<std::string, std::unique_ptr<ObjectPool>, std::less<>> pools_;
};
