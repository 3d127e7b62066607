/*
 * Creates scene objects, links them into the hierarchy and drives the Awake, OnEnable and
 * OnDisable callbacks of their behaviours. Propagate refreshes the cached activeInHierarchy_ of an
 * object, calls Sync on its behaviours and then descends to its children. Sync compares a
 * behaviour's flags with the wanted state and runs just the callbacks that are due. Those
 * callbacks may destroy objects or change the tree, so flags are set before a call and Ref handles
 * are checked after it.
 */
#include "engine/core/GameObject.h"

#include <algorithm>

#include "engine/core/Debug.h"
#include "engine/core/EngineInternal.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Transform.h"

// ---- construction ----

GameObject*& GameObject::ConstructingOwner() {
    static GameObject* owner = nullptr;
    return owner;
}

GameObject::GameObject(std::string name) {
    name_ = std::move(name);
    GameObject*& owner = ConstructingOwner();
    // The outer owner is put back afterwards, because a component's constructor may itself create
    // a GameObject while AddComponent has the slot in use.
    GameObject* previous = owner;
    owner = this;
    auto transform = std::make_unique<Transform>();
    owner = previous;
    transform_ = transform.get();
    components_.push_back(std::move(transform));
}

GameObject::~GameObject() {
    // Components go in reverse order, the Transform last, so destructors may still read it.
    while (!components_.empty()) components_.pop_back();
}

std::unique_ptr<GameObject> EngineAccess::NewGameObject(std::string name) {
    return std::unique_ptr<GameObject>(new GameObject(std::move(name)));  // private constructor
}

GameObject* GameObject::Create(std::string name, GameObject* parent) {
    EngineState& s = S();
    Scene* scene = parent ? parent->scene_ : (s.buildTarget ? s.buildTarget : s.active.get());
    std::unique_ptr<GameObject> owned = EngineAccess::NewGameObject(std::move(name));
    GameObject* go = owned.get();
    go->scene_ = scene;
    // Held objects count as inactive in ComputeActive, so components added while building get no
    // Awake until EndInstantiate releases them.
    if (s.instantiateDepth > 0) {
        go->held_ = true;
        s.instantiated.emplace_back(go);
    }
    EngineAccess::Objects(*scene).push_back(std::move(owned));
    if (parent) {
        go->transform_->parent_ = parent->transform_;
        parent->transform_->children_.push_back(go->transform_);
    }
    // The object has just its Transform so far; this sets activeInHierarchy_, which
    // AttachComponent reads to decide whether to run Sync at once.
    EngineAccess::Propagate(go);
    return go;
}

void GameObject::BeginInstantiate() { ++S().instantiateDepth; }

void GameObject::EndInstantiate() {
    EngineState& s = S();
    // Nested calls release nothing: with depth 2 the inner end leaves 1, and the outermost end
    // activates the objects of both.
    if (--s.instantiateDepth > 0) return;
    // Taken out of the shared state first, since an Awake below may instantiate again and fill
    // s.instantiated anew.
    std::vector<Ref<GameObject>> created = std::move(s.instantiated);
    s.instantiated.clear();
    // Holds are cleared on the whole batch before the first Propagate, so that its walk down from
    // a parent finds the children ready to activate.
    for (auto& r : created) {
        if (GameObject* go = r.get()) go->held_ = false;
    }
    for (auto& r : created) {
        if (GameObject* go = r.get()) EngineAccess::Propagate(go);
    }
}

void GameObject::AttachComponent(std::unique_ptr<Component> component, std::uint8_t hooks) {
    Component* c = component.get();
    c->gameObject_ = this;
    components_.push_back(std::move(component));
    auto* b = dynamic_cast<Behaviour*>(c);
    if (!b) return;
    EngineAccess::Register(b, hooks);
    if (activeInHierarchy_) EngineAccess::Sync(b);
}

// ---- hierarchy helpers for the templates ----

int GameObject::ChildCount() const { return transform_->childCount(); }
GameObject* GameObject::Child(int index) const { return transform_->GetChild(index)->gameObject(); }
GameObject* GameObject::ParentObject() const {
    return transform_->parent() ? transform_->parent()->gameObject() : nullptr;
}

// ---- activity and lifecycle ----

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    EngineAccess::Propagate(this);
}

bool EngineAccess::ComputeActive(const GameObject* go) {
    if (!go->activeSelf_ || go->held_) return false;
    const Transform* parent = go->transform_->parent_;
    // Reads the parent's cached flag, not the whole chain, so the parent has to be up to date
    // first; Propagate sets it before descending.
    if (parent) return parent->gameObject()->activeInHierarchy_;
    return go->scene_ && go->scene_->loaded_;
}

void EngineAccess::Register(Behaviour* b, std::uint8_t hooks) {
    b->hooks_ = hooks;
    EngineState& s = S();
    // Bit k selects list k: 0 for FixedUpdate, 1 for Update, 2 for LateUpdate. A mask of 6 (binary
    // 110) enters lists 1 and 2, and listIndex_ keeps the position in each.
    for (int k = 0; k < 3; ++k) {
        if (hooks & (1u << k)) {
            b->listIndex_[k] = static_cast<int>(s.lists[k].size());
            s.lists[k].push_back(b);
        }
    }
}

void EngineAccess::UpdateTicking(Behaviour* b) {
    b->ticking_ = b->activeAndEnabled_ && b->started_ && !b->IsDestroyPending() && !b->gameObject()->IsDestroyPending();
}

// Brings one behaviour's lifecycle in line with its flags; idempotent, so callbacks that change
// the hierarchy re-enter safely.
void EngineAccess::Sync(Behaviour* b) {
    GameObject* go = b->gameObject();
    if (go->activeInHierarchy_ && !b->awoken_) {
        // Set before the call, so that a nested Sync from inside Awake does not run Awake again.
        b->awoken_ = true;
        Ref<Behaviour> alive(b);
        SafeCall([&] { b->Awake(); });
        if (!alive) return;
    }
    // Worked out after Awake, which may have disabled the behaviour or deactivated its object.
    bool want = go->activeInHierarchy_ && b->enabled_;
    if (want && !b->activeAndEnabled_) {
        b->activeAndEnabled_ = true;
        // startQueued_ keeps a behaviour that is switched off and on before its Start from
        // entering the queue twice.
        if (!b->started_ && !b->startQueued_) {
            b->startQueued_ = true;
            S().startQueue.push_back(b);
        }
        UpdateTicking(b);
        SafeCall([&] { b->OnEnable(); });
    } else if (!want && b->activeAndEnabled_) {
        b->activeAndEnabled_ = false;
        UpdateTicking(b);
        SafeCall([&] { b->OnDisable(); });
    }
}

// Recomputes activeInHierarchy of `go` and, when it changed, runs the lifecycle of its
// behaviours and of its children. Parents before children; Awake then OnEnable per behaviour.
void EngineAccess::Propagate(GameObject* go) {
    bool should = ComputeActive(go);
    if (should == go->activeInHierarchy_) return;
    go->activeInHierarchy_ = should;
    Ref<GameObject> alive(go);
    // Indexed, with the size read again each round, because a callback may add components and
    // reallocate the vector.
    for (std::size_t i = 0; i < go->components_.size(); ++i) {
        auto* b = dynamic_cast<Behaviour*>(go->components_[i].get());
        if (!b) continue;
        if (!should && b->routineCount_ > 0) StopAllRoutines(b);
        Sync(b);
        // After such a change the nested Propagate has already dealt with the new state, and going
        // on would apply the old one.
        if (!alive || go->activeInHierarchy_ != should) return;  // a callback changed it again
    }
    // A snapshot of handles, since callbacks may reparent or destroy children during the walk; a
    // child that has moved to another parent is skipped.
    std::vector<Ref<GameObject>> children;
    children.reserve(go->transform_->children_.size());
    for (Transform* t : go->transform_->children_) children.emplace_back(t->gameObject());
    for (auto& c : children) {
        if (!alive || go->activeInHierarchy_ != should) return;
        if (GameObject* child = c.get()) {
            if (child->transform_->parent_ == go->transform_) Propagate(child);
        }
    }
}

// ---- structure ----

void EngineAccess::CollectSubtree(GameObject* root, std::vector<GameObject*>& out) {
    out.push_back(root);
    for (Transform* t : root->transform_->children_) CollectSubtree(t->gameObject(), out);
}

void EngineAccess::MoveSubtreeToScene(GameObject* root, Scene* scene) {
    std::vector<GameObject*> subtree;
    CollectSubtree(root, subtree);
    for (GameObject* go : subtree) {
        Scene* from = go->scene_;
        if (from == scene) continue;
        auto& src = from->objects_;
        auto it = std::find_if(src.begin(), src.end(), [go](const auto& p) { return p.get() == go; });
        if (it == src.end()) continue;
        // Ownership is taken out before the erase, which would otherwise destroy the object. Its
        // address stays the same, so the transform links remain valid.
        std::unique_ptr<GameObject> owned = std::move(*it);
        src.erase(it);
        go->scene_ = scene;
        scene->objects_.push_back(std::move(owned));
    }
}

// ---- search ----

Scene* EngineAccess::LoadedScenes(int i) {
    EngineState& s = S();
    if (i == 0) return s.active.get();
    if (i == 1) return s.dontDestroy.get();
    return nullptr;
}

void GameObject::ForEachActive(const std::function<bool(GameObject*)>& visit) {
    for (int i = 0; Scene* scene = EngineAccess::LoadedScenes(i); ++i) {
        if (!scene->isLoaded()) continue;
        auto& objects = scene->objects();
        for (std::size_t k = 0; k < objects.size(); ++k) {
            GameObject* go = objects[k].get();
            if (go->activeInHierarchy() && !visit(go)) return;
        }
    }
}

GameObject* GameObject::Find(std::string_view name) {
    if (name.empty()) return nullptr;
    // A leading '/' limits a plain name to roots; a path starts at a root either way.
    bool rootOnly = name.front() == '/';
    if (rootOnly) name.remove_prefix(1);
    std::size_t slash = name.find('/');
    if (slash == std::string_view::npos) {
        GameObject* found = nullptr;
        ForEachActive([&](GameObject* go) {
            if (go->name() == name && (!rootOnly || !go->transform()->parent())) found = go;
            return found == nullptr;
        });
        return found;
    }
    // For "Canvas/Panel/Button", first is "Canvas" and rest is "Panel/Button". If one root of that
    // name lacks the path, the search goes on to the next such root.
    std::string_view first = name.substr(0, slash);
    std::string_view rest = name.substr(slash + 1);
    GameObject* found = nullptr;
    ForEachActive([&](GameObject* go) {
        if (!go->transform()->parent() && go->name() == first) {
            Transform* t = go->transform()->Find(rest);
            if (t && t->gameObject()->activeInHierarchy()) found = t->gameObject();
        }
        return found == nullptr;
    });
    return found;
}

GameObject* GameObject::FindWithTag(std::string_view tag) {
    GameObject* found = nullptr;
    ForEachActive([&](GameObject* go) {
        if (go->CompareTag(tag)) found = go;
        return found == nullptr;
    });
    return found;
}

std::vector<GameObject*> GameObject::FindGameObjectsWithTag(std::string_view tag) {
    std::vector<GameObject*> out;
    ForEachActive([&](GameObject* go) {
        if (go->CompareTag(tag)) out.push_back(go);
        return true;
    });
    return out;
}
