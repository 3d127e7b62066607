#pragma once

#include <string>
#include <vector>

#include "engine/core/Object.h"

class GameObject;
class Transform;

// A part of a GameObject. Created only through GameObject::AddComponent<T>(args...), which
// constructs T(args...) with gameObject() already set (so constructors may read it), and owned
// by that GameObject. Plain components have no lifecycle hooks; derive from Behaviour for them.
class Component : public Object {
public:
    Component();
    ~Component() override;

    GameObject* gameObject() const { return gameObject_; }
    Transform* transform() const;

    // The GameObject's name and tag.
    const std::string& name() const override;
    void SetName(std::string name) override;
    const std::string& tag() const;
    bool CompareTag(std::string_view tag) const;

    // Shortcuts to the same calls on gameObject().
    template <class T>
    T* GetComponent() const;
    template <class T>
    std::vector<T*> GetComponents() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;

private:
    friend struct EngineAccess;
    friend class GameObject;
    GameObject* gameObject_ = nullptr;
};

// Component's templates need GameObject's definition.
#include "engine/core/GameObject.h"
