#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace VelomarkAds {

// The IP-to-country answer; only mCountryCode is used.
struct CountryIp {
    std::string mStatus;       // "status"
    std::string mCountry;      // "country"
    std::string mCountryCode;  // "countryCode"
    std::string mRegion;       // "region"
    std::string mRegionName;   // "regionName"
    std::string mTimezone;     // "timezone"

    // The answer is small; anything longer is not one (the request refuses a bigger body).
    static constexpr std::size_t kMaxAnswerBytes = 16 * 1024;

    // Members that are missing or not strings stay empty. Throws nlohmann::json::exception (a
    // std::exception) when `json` is not JSON; returns false when it is not an object.
    static bool FromJson(const std::string& json, CountryIp& out);

    // The country code of an answer body when it is one: two ASCII letters, as ISO 3166 writes
    // them. Anything else (not JSON, no code, a long or odd text) gives nullopt, so the caller
    // falls back to the language table; the code goes into every configuration request, and a
    // service on a plain-http path must not be able to fill that request with whatever it likes.
    static std::optional<std::string> CodeFromAnswer(std::string_view body);
};

}  // namespace VelomarkAds
