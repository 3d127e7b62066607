#pragma once

#include <string>
#include <typeinfo>

namespace VelomarkAds {

// The short class name of T ("AdAppHelper" for VelomarkAds::AdAppHelper): the name a component
// singleton gives the scene object it creates. Read from the compiler's type name.
std::string ShortClassName(const std::type_info& type);

template <class T>
std::string ShortClassName() {
    return ShortClassName(typeid(T));
}

}  // namespace VelomarkAds
