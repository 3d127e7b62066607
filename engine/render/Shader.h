#pragma once

#include <string>
#include <string_view>

// Names of the shaders and shader properties materials use. Property names map to small stable
// integers (PropertyToID), so hot code can look a colour up without hashing a string each frame.
// Main thread only (the id table is not guarded).
class Shader {
public:
    // The lit, flat-shaded shader every 3D material uses unless it names another one.
    static constexpr std::string_view kStandard = "Standard";
    // Lit by nothing: main colour (times texture) plus emission.
    static constexpr std::string_view kUnlit = "Unlit";

    // The same id for the same name for the whole process run; ids start at 1.
    static int PropertyToID(std::string_view name);
    // The name behind an id, empty for an unknown id.
    static const std::string& PropertyName(int id);
};
