#pragma once

#include <cstddef>
#include <memory>
#include <type_traits>

class Object;

// Shared between an Object and every Ref<T> to it; expires when the object's memory is freed
// (destroyed objects are freed at the end of the frame in which Object::Destroy was called).
struct ObjectAliveToken {
    Object* object = nullptr;
};

// A weak, non-owning reference to an engine Object (GameObject or Component). It reads as null
// (`!ref`, `ref == nullptr`, `ref.get() == nullptr`) once the object has been destroyed, the way
// the common engine treats a destroyed object as equal to null. Main thread only.
//
//   Ref<Hole> hole = go->GetComponent<Hole>();
//   if (hole) hole->Grow();
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* object) { Reset(object); }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) {
        Reset(static_cast<T*>(other.get()));
    }

    Ref& operator=(std::nullptr_t) {
        Reset(nullptr);
        return *this;
    }
    Ref& operator=(T* object) {
        Reset(object);
        return *this;
    }

    // The object, or nullptr when it was never set or has been destroyed.
    T* get() const { return alive_.expired() ? nullptr : ptr_; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }

    friend bool operator==(const Ref& a, std::nullptr_t) { return a.get() == nullptr; }
    friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
    friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }

private:
    void Reset(T* object);

    T* ptr_ = nullptr;
    std::weak_ptr<ObjectAliveToken> alive_;
};

// Defined in Object.cpp; lets Ref.h stand alone.
const std::shared_ptr<ObjectAliveToken>& AliveTokenOf(const Object* object);

template <class T>
void Ref<T>::Reset(T* object) {
    ptr_ = object;
    if (object) {
        alive_ = AliveTokenOf(object);
    } else {
        alive_.reset();
    }
}

// Dynamic cast between references (nullptr when the object is gone or of another type).
template <class To, class From>
Ref<To> RefCast(const Ref<From>& from) {
    return Ref<To>(dynamic_cast<To*>(from.get()));
}
