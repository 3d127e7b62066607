#include "adsdk/utils/SingletonName.h"

#include <cstdlib>
#include <memory>

#include <cxxabi.h>

namespace VelomarkAds {

std::string ShortClassName(const std::type_info& type) {
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                          &std::free);
    const std::string full = (status == 0 && demangled) ? std::string(demangled.get()) : std::string(type.name());
    // Drop the namespaces and enclosing classes: the part after the last "::" outside template
    // arguments ("VelomarkAds::AdAppHelper" -> "AdAppHelper", "(anonymous namespace)::X" -> "X").
    int depth = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < full.size(); ++i) {
        const char c = full[i];
        if (c == '<' || c == '(') ++depth;
        if (c == '>' || c == ')') --depth;
        if (depth == 0 && c == ':' && i + 1 < full.size() && full[i + 1] == ':') {
            start = i + 2;
            ++i;
        }
    }
    return full.substr(start);
}

}  // namespace VelomarkAds
