#pragma once

#include <algorithm>
#include <vector>

// A typed registry: every live component of a type, in the order the components were created,
// for code that runs every frame and must not search the scenes (FindObjectsOfType walks every
// object and casts every component). A type opts in by deriving from Registry<T> beside its
// engine base:
//
//   class LevelItemBehaviour final : public Behaviour, public Registry<LevelItemBehaviour> {...};
//   Registry<LevelItemBehaviour>::ForEachActive([](LevelItemBehaviour* item) {...});
//
// A component joins when it is constructed and leaves when it is freed (the end of the frame in
// which it was destroyed). For components that live in one scene the active ones come in the
// same order as FindObjectsOfType gives them (the render pass keeps its own unordered lists,
// engine/render/Registered.h). Main thread only.
template <class T>
class Registry {
public:
    // Calls visit(T*) for each registered T whose object is active in the hierarchy, oldest first.
    // `visit` must not create or free a T.
    template <class Visit>
    static void ForEachActive(Visit&& visit) {
        for (Registry* entry : Entries()) {
            T* t = static_cast<T*>(entry);
            if (t->gameObject()->activeInHierarchy()) visit(t);
        }
    }

    // The oldest registered T whose object is active in the hierarchy; nullptr if none.
    static T* FirstActive() {
        for (Registry* entry : Entries()) {
            T* t = static_cast<T*>(entry);
            if (t->gameObject()->activeInHierarchy()) return t;
        }
        return nullptr;
    }

    static std::size_t Count() { return Entries().size(); }

    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;

protected:
    // Stored as the base: the derived part is not constructed yet here, nor any more in the
    // destructor; the cast to T happens only while the component is whole.
    Registry() { Entries().push_back(this); }
    ~Registry() {
        auto& entries = Entries();
        entries.erase(std::find(entries.begin(), entries.end(), this));
    }

private:
    // Never destroyed: a component freed during exit must still find the list.
    static std::vector<Registry*>& Entries() {
        static auto* entries = new std::vector<Registry*>();
        return *entries;
    }
};
