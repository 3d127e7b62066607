/*
 * Turns the body of a country lookup into a two-letter code. CodeFromAnswer checks the size before
 * it copies and parses anything, lets FromJson fill a fresh CountryIp, and then judges the code
 * field alone. A parse exception ends there as nullopt.
 */
#include "adsdk/config/CountryIp.h"

#include <nlohmann/json.hpp>

namespace VelomarkAds {

bool CountryIp::FromJson(const std::string& json, CountryIp& out) {
    const nlohmann::json doc = nlohmann::json::parse(json);
    if (!doc.is_object()) return false;
    auto read = [&](const char* key, std::string& field) {
        auto it = doc.find(key);
        if (it != doc.end() && it->is_string()) field = it->get<std::string>();
    };
    read("status", out.mStatus);
    read("country", out.mCountry);
    read("countryCode", out.mCountryCode);
    read("region", out.mRegion);
    read("regionName", out.mRegionName);
    read("timezone", out.mTimezone);
    return true;
}

std::optional<std::string> CountryIp::CodeFromAnswer(std::string_view body) {
    if (body.size() > kMaxAnswerBytes) return std::nullopt;
    CountryIp country;
    try {
        if (!FromJson(std::string(body), country)) return std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;
    }
    const std::string& code = country.mCountryCode;
    auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    // Letter case is kept as sent: "us" comes back as "us", while "USA" and "U1" give nullopt.
    if (code.size() != 2 || !letter(code[0]) || !letter(code[1])) return std::nullopt;
    return code;
}

}  // namespace VelomarkAds
