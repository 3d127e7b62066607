/*
 * Reuses scene objects by treating the active flag as the only record of whether one is in use.
 * Get takes the first inactive object or has Build make one, and Return and ReturnAll free objects
 * by deactivating them. Handed-out objects stay in objects_ the whole time, so an object that
 * other code deactivates also becomes available again. PoolRegistry owns the pools by name.
 */
#include "engine/kit/ObjectPool.h"

#include <algorithm>

#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

ObjectPool::ObjectPool(std::string name, std::function<GameObject*()> builder)
    : name_(std::move(name)), builder_(std::move(builder)) {}

GameObject* ObjectPool::Build() {
    GameObject* object = builder_ ? builder_() : nullptr;
    if (!object) {
        Debug::LogError(fmt::format("ObjectPool {}: the builder made no object", name_));
        return nullptr;
    }
    // A new object starts out inactive, which is what marks it as free; Get activates it after
    // placing it.
    object->SetActive(false);
    object->SetName(name_);
    objects_.emplace_back(object);
    return object;
}

// Get and ReturnAll dereference each entry without a check, so they call this first.
void ObjectPool::DropDestroyed() {
    std::erase_if(objects_, [](const Ref<GameObject>& o) { return !o; });
}

void ObjectPool::Prewarm(int count) {
    DropDestroyed();
    // Stops at the first failed build, since the count would not grow and the loop would never
    // end.
    while (countAll() < count)
        if (!Build()) return;
}

GameObject* ObjectPool::Get(Vector3 position) {
    DropDestroyed();
    GameObject* object = nullptr;
    for (const Ref<GameObject>& o : objects_)
        if (!o->activeSelf()) {
            object = o.get();
            break;
        }
    if (!object) object = Build();
    if (!object) return nullptr;
    // Placed before activation, so the object is never active at its previous position.
    object->transform()->SetPosition(position);
    object->SetActive(true);
    return object;
}

GameObject* ObjectPool::Get() { return Get(Vector3::zero()); }

void ObjectPool::Return(GameObject* object) {
    for (const Ref<GameObject>& o : objects_)
        if (o.get() == object) {
            object->SetActive(false);
            return;
        }
}

void ObjectPool::ReturnAll() {
    DropDestroyed();
    for (const Ref<GameObject>& o : objects_) o->SetActive(false);
}

int ObjectPool::countAll() const {
    return static_cast<int>(
        std::count_if(objects_.begin(), objects_.end(), [](const Ref<GameObject>& o) { return bool(o); }));
}

int ObjectPool::countActive() const {
    return static_cast<int>(
        std::count_if(objects_.begin(), objects_.end(), [](const Ref<GameObject>& o) { return o && o->activeSelf(); }));
}

// For a taken name the new builder is ignored but prewarm still applies: asking for 5 on a pool of
// 3 builds two more with the old builder.
ObjectPool& PoolRegistry::Register(std::string name, std::function<GameObject*()> builder, int prewarm) {
    auto found = pools_.find(name);
    if (found == pools_.end())
        found = pools_.emplace(name, std::make_unique<ObjectPool>(name, std::move(builder))).first;
    found->second->Prewarm(prewarm);
    return *found->second;
}

ObjectPool* PoolRegistry::Find(std::string_view name) const {
    auto found = pools_.find(name);
    return found == pools_.end() ? nullptr : found->second.get();
}

// Destroys the pools, so references from Register and pointers from Find must not be used
// afterwards.
void PoolRegistry::Clear() { pools_.clear(); }
