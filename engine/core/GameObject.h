#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

class Scene;
class Transform;

// A scene object: a name, an active flag, a layer, a tag, a Transform (always the first
// component) and further components. Created only through GameObject::Create and owned by its
// scene (Scene holds the unique_ptr); destroyed through Object::Destroy (deferred to the end of
// the frame). Main thread only.
//
// Lifecycle of a Behaviour added with AddComponent (the common engine's order):
//  - on an object that is active in the hierarchy (and in a loaded scene): Awake, then OnEnable
//    if it is enabled, both inside AddComponent; Start at the beginning of the next frame; Update
//    from that frame on;
//  - on an inactive object, or while a scene is being built / a prefab is being instantiated:
//    Awake and OnEnable run when the object first becomes active in a loaded scene.
class GameObject final : public Object {
public:
    // A new active root object (or child of `parent`) in the active scene (the parent's scene
    // when a parent is given, the scene being built while a scene builder runs).
    static GameObject* Create(std::string name, GameObject* parent = nullptr);

    // Runs `build` (which creates an object tree and returns its root) with activation held
    // back, then activates what it created: Awake/OnEnable run after `build` returns, so values
    // the builder sets on components are seen in Awake (like instantiating a prefab).
    template <class Build>
    static GameObject* Instantiate(Build&& build) {
        BeginInstantiate();
        GameObject* root = nullptr;
        try {
            root = std::forward<Build>(build)();
        } catch (...) {
            EndInstantiate();
            throw;
        }
        EndInstantiate();
        return root;
    }

    // The first object that is active in the hierarchy with this name in the loaded scenes; a
    // name with '/' is a path from a root ("Canvas/Panel/Button"). nullptr if none.
    static GameObject* Find(std::string_view name);
    static GameObject* FindWithTag(std::string_view tag);
    static std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag);
    // Visits every object active in the hierarchy of the loaded scenes (the active scene, then
    // DontDestroyOnLoad), parents before children, until `visit` returns false.
    static void ForEachActive(const std::function<bool(GameObject*)>& visit);

    // Active flag of the object itself; activeInHierarchy also needs every parent active and the
    // scene loaded. Changing it runs OnEnable/OnDisable (and Awake the first time) in the
    // hierarchy; deactivation abandons the routines of every behaviour below.
    void SetActive(bool active);
    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }

    int layer() const { return layer_; }
    void SetLayer(int layer) { layer_ = layer; }
    const std::string& tag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return tag_ == tag; }

    Transform* transform() const { return transform_; }
    Scene* scene() const { return scene_; }

    // Constructs T(args...) on this object (gameObject() is already set inside the constructor).
    template <class T, class... Args>
    T* AddComponent(Args&&... args);

    // First component of type T (or derived from T) on this object, in the order added.
    template <class T>
    T* GetComponent() const;
    template <class T>
    std::vector<T*> GetComponents() const;
    // This object first, then its children depth-first; inactive objects only when asked.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    // This object, then its parents.
    template <class T>
    T* GetComponentInParent() const;

    // Every component, Transform first. Valid until the next AddComponent/flush on this object.
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    ~GameObject() override;

private:
    friend struct EngineAccess;
    friend class Scene;
    friend class Component;
    explicit GameObject(std::string name);
    static void BeginInstantiate();
    static void EndInstantiate();
    // Takes ownership of a freshly constructed component and runs its lifecycle so far.
    // `hooks` tells which per-frame hooks the concrete type overrides (Behaviour::HookMask).
    void AttachComponent(std::unique_ptr<Component> component, std::uint8_t hooks);
    static GameObject*& ConstructingOwner();
    // Hierarchy steps for the templates (Transform is only forward-declared here).
    int ChildCount() const;
    GameObject* Child(int index) const;
    GameObject* ParentObject() const;

    std::vector<std::unique_ptr<Component>> components_;
    Transform* transform_ = nullptr;
    Scene* scene_ = nullptr;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;  // cached: activeSelf, parents active, scene loaded, not held
    bool held_ = false;               // created inside Instantiate() and not released yet
};

// ---- template definitions ----

namespace engine_detail {
// Per-frame hooks that a concrete Behaviour type overrides; 0 for plain components.
template <class T>
constexpr std::uint8_t HooksOf() {
    if constexpr (requires { T::template DetectHooks<T>(); }) {
        return T::template DetectHooks<T>();
    } else {
        return 0;
    }
}
}  // namespace engine_detail

template <class T, class... Args>
T* GameObject::AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>, "AddComponent<T>: T must derive from Component");
    GameObject*& owner = ConstructingOwner();
    GameObject* previous = owner;
    owner = this;
    std::unique_ptr<T> component;
    try {
        component = std::make_unique<T>(std::forward<Args>(args)...);
    } catch (...) {
        owner = previous;
        throw;
    }
    owner = previous;
    T* raw = component.get();
    AttachComponent(std::move(component), engine_detail::HooksOf<T>());
    return raw;
}

template <class T>
T* GameObject::GetComponent() const {
    for (const auto& c : components_) {
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    }
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponents() const {
    std::vector<T*> out;
    for (const auto& c : components_) {
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    }
    return out;
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (int i = 0, n = ChildCount(); i < n; ++i) {
        if (T* t = Child(i)->GetComponentInChildren<T>(includeInactive)) return t;
    }
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    auto walk = [&](auto& self, const GameObject* go) -> void {
        if (!includeInactive && !go->activeInHierarchy_) return;
        for (const auto& c : go->components_) {
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        }
        for (int i = 0, n = go->ChildCount(); i < n; ++i) self(self, go->Child(i));
    };
    walk(walk, this);
    return out;
}

template <class T>
T* GameObject::GetComponentInParent() const {
    for (const GameObject* go = this; go;) {
        if (T* t = go->GetComponent<T>()) return t;
        go = go->ParentObject();
    }
    return nullptr;
}

// The first component of type T (enabled or not) on an object active in the hierarchy of the
// loaded scenes; nullptr if none. Linear in the number of components: not for per-frame use.
template <class T>
T* FindObjectOfType() {
    T* found = nullptr;
    GameObject::ForEachActive([&](GameObject* go) {
        found = go->GetComponent<T>();
        return found == nullptr;
    });
    return found;
}

template <class T>
std::vector<T*> FindObjectsOfType() {
    std::vector<T*> out;
    GameObject::ForEachActive([&](GameObject* go) {
        for (const auto& c : go->components()) {
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        }
        return true;
    });
    return out;
}

template <class T>
T* Component::GetComponent() const {
    return gameObject_->GetComponent<T>();
}
template <class T>
std::vector<T*> Component::GetComponents() const {
    return gameObject_->GetComponents<T>();
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
    return gameObject_->GetComponentInChildren<T>(includeInactive);
}
template <class T>
std::vector<T*> Component::GetComponentsInChildren(bool includeInactive) const {
    return gameObject_->GetComponentsInChildren<T>(includeInactive);
}
template <class T>
T* Component::GetComponentInParent() const {
    return gameObject_->GetComponentInParent<T>();
}
