#pragma once

// Shared by the AdAppHelper_*.cpp files only.

#include <utility>

namespace VelomarkAds::helper_detail {

inline constexpr const char* kTag = "AdAppHelper";

// A game callback stored in a field: cleared before the call (so a callback that starts a new
// request may store a new one), called once, its failures swallowed.
template <class Callback, class Value>
void AnswerStored(Callback& field, Value value) {
    Callback callback = std::move(field);
    field = nullptr;
    if (!callback) return;
    try {
        callback(value);
    } catch (...) {
    }
}

}  // namespace VelomarkAds::helper_detail
