/*
 * Fills a bean from JSON text, all or nothing, and prints it as one line.
 */
#include "adsdk/cloud/DemoBean.h"

#include <nlohmann/json.hpp>

namespace VelomarkAds {

bool DemoBean::FromJson(const std::string& json, DemoBean& out) {
    // With exceptions switched off, bad syntax yields a discarded value instead of a throw.
    const nlohmann::json doc = nlohmann::json::parse(json, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return false;
    // The members are read into a copy, so a wrong type in a later one cannot leave `out` half
    // changed.
    DemoBean bean = out;
    auto name = doc.find("mUserName");
    auto age = doc.find("mUserAge");
    auto birth = doc.find("mUserBirth");
    if (name != doc.end()) {
        if (!name->is_string()) return false;
        bean.mUserName = name->get<std::string>();
    }
    if (age != doc.end()) {
        if (!age->is_string()) return false;
        bean.mUserAge = age->get<std::string>();
    }
    if (birth != doc.end()) {
        // 1990.0 is refused, since the parser holds it as floating point.
        if (!birth->is_number_integer() || *birth < INT32_MIN || *birth > INT32_MAX) return false;
        bean.mUserBirth = birth->get<std::int32_t>();
    }
    out = std::move(bean);
    return true;
}

std::string DemoBean::ToString() const {
    return "username:" + mUserName + " userage:" + mUserAge + " userbirth:" + std::to_string(mUserBirth);
}

}  // namespace VelomarkAds
