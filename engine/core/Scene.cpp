/*
 * Stores every object, root or child, in one flat owning list and works out the roots by scanning
 * it for parentless transforms, so reparenting needs no second list to be kept in step.
 */
#include "engine/core/Scene.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

Scene::Scene(int buildIndex, std::string name) : buildIndex_(buildIndex), name_(std::move(name)) {}

// Frees the objects without callbacks (activation destroys them properly before this runs).
Scene::~Scene() {
    while (!objects_.empty()) objects_.pop_back();
}

// The pointers are non-owning and go stale once their objects are freed.
std::vector<GameObject*> Scene::GetRootGameObjects() const {
    std::vector<GameObject*> roots;
    for (const auto& go : objects_) {
        if (!go->transform()->parent()) roots.push_back(go.get());
    }
    return roots;
}

int Scene::rootCount() const {
    int n = 0;
    for (const auto& go : objects_) n += go->transform()->parent() ? 0 : 1;
    return n;
}
