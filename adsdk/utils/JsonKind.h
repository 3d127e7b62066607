#pragma once

#include <string>

namespace VelomarkAds {

// What a JSON value is, in words for messages about outside input ("expected a string, got an
// array"). Works for nlohmann::json and nlohmann::ordered_json alike.
template <class BasicJson>
std::string JsonKind(const BasicJson& j) {
    using Type = typename BasicJson::value_t;
    switch (j.type()) {
        case Type::null: return "null";
        case Type::object: return "an object";
        case Type::array: return "an array";
        case Type::string: return "a string";
        case Type::boolean: return "a boolean";
        case Type::number_integer:
        case Type::number_unsigned: return "an integer";
        case Type::number_float: return "a number with a fraction";
        default: return "an unsupported value";
    }
}

}  // namespace VelomarkAds
