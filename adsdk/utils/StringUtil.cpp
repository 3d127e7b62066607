#include "adsdk/utils/StringUtil.h"

#include <cstdint>

#include <md5.h>

namespace VelomarkAds {

std::string StringUtil::GetMD5WithString(std::string_view input) {
    // libmd rather than OpenSSL: it also builds for the browser, where there is no OpenSSL.
    MD5_CTX ctx;
    MD5Init(&ctx);
    MD5Update(&ctx, reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
    std::uint8_t digest[MD5_DIGEST_LENGTH];
    MD5Final(digest, &ctx);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(MD5_DIGEST_LENGTH * 2);
    for (std::uint8_t byte : digest) {
        hex.push_back(kHex[byte >> 4]);
        hex.push_back(kHex[byte & 0x0f]);
    }
    return hex;
}

}  // namespace VelomarkAds
