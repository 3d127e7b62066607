#pragma once

#include <cstddef>
#include <vector>

// Mixin that keeps every live T in one list (T derives from Registered<T>), so the render pass
// finds cameras, lights and renderers without walking the scene. Removal is O(1) (swap with the
// last entry); the list order is therefore not creation order. Main thread only.
template <class T>
class Registered {
public:
    static const std::vector<T*>& registered() { return List(); }

protected:
    // Runs before T's constructor, when the object's dynamic type is still its first base, so the
    // cast to T* is only address arithmetic here: the pointer is stored, and nobody reads it
    // before T is complete (the render pass runs between frames, on the same thread). The
    // sanitizer's dynamic-type check of that cast is therefore switched off for this constructor.
    __attribute__((no_sanitize("vptr"))) Registered() : index_(List().size()) {
        List().push_back(static_cast<T*>(this));
    }
    ~Registered() {
        auto& list = List();
        list[index_] = list.back();
        static_cast<Registered*>(list[index_])->index_ = index_;
        list.pop_back();
    }
    Registered(const Registered&) = delete;
    Registered& operator=(const Registered&) = delete;

private:
    static std::vector<T*>& List() {
        static std::vector<T*> list;
        return list;
    }
    std::size_t index_;
};
