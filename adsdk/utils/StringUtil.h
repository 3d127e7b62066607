#pragma once

#include <string>
#include <string_view>

namespace VelomarkAds {

class StringUtil {
public:
    // MD5 of the bytes of `input` (UTF-8 text), as 32 lower-case hexadecimal digits. Used for
    // the picture cache's file names, so the format must never change.
    static std::string GetMD5WithString(std::string_view input);
};

}  // namespace VelomarkAds
