#pragma once

#include <concepts>
#include <memory>
#include <string>
#include <string_view>

namespace VelomarkAds {

// Emptiness tests: true when the argument is null or holds nothing. "Null" in C++ terms is a
// null pointer (raw or shared) to the value; containers cover lists, dictionaries and hash
// tables (anything with empty()), arrays are std::span / std::array / std::vector.
class Check {
public:
    static bool IsEmpty(const char* s) { return s == nullptr || *s == '\0'; }
    static bool IsEmpty(std::string_view s) { return s.empty(); }
    static bool IsEmpty(const std::string& s) { return s.empty(); }

    // std::vector, std::map, std::unordered_map, std::array, std::list, ...
    template <class C>
    requires requires(const C& c) {
        { c.empty() } -> std::convertible_to<bool>;
    }
    static bool IsEmpty(const C& container) { return container.empty(); }

    // A pointer to any of the above: null counts as empty.
    template <class T>
    requires requires(const T& t) { Check::IsEmpty(t); }
    static bool IsEmpty(const T* value) { return value == nullptr || IsEmpty(*value); }
    template <class T>
    requires requires(const T& t) { Check::IsEmpty(t); }
    static bool IsEmpty(const std::shared_ptr<T>& value) { return value == nullptr || IsEmpty(*value); }
};

}  // namespace VelomarkAds
