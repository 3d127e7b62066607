/*
 * Converts one recommended app between JSON and its bean, for both the stored form and the
 * recommended-app reader. Reading does not stop at a wrong type: each bad field appends a problem
 * under its dotted path and the walk goes on, so one pass finds them all. The caller decides from
 * the problem list whether the bean may be used.
 */
#include "adsdk/config/AdConfigJson.h"

#include "adsdk/utils/JsonKind.h"

namespace VelomarkAds::ConfigJson {

std::string Describe(const Json& j) { return JsonKind(j); }

namespace {

// An absent key and an explicit null both leave `out` as it was, and so does a wrong type. With
// path "recommend_json[2]" and key "title", a number gives a problem under
// "recommend_json[2].title".
void ReadString(const Json& j, const char* key, const std::string& path, std::string& out,
                std::vector<Problem>& problems) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return;
    if (!it->is_string()) {
        problems.push_back({path + "." + key, "expected a string, found " + Describe(*it)});
        return;
    }
    out = it->get<std::string>();
}

void ReadBool(const Json& j, const char* key, const std::string& path, bool& out, std::vector<Problem>& problems) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return;
    if (!it->is_boolean()) {
        problems.push_back({path + "." + key, "expected true or false, found " + Describe(*it)});
        return;
    }
    out = it->get<bool>();
}

}  // namespace

void ReadBean(const Json& j, const std::string& path, AdConfig::RecommendBean& bean, std::vector<Problem>& problems) {
    // Without this check a number or null in the list would pass as an app with every field
    // absent, because find on a non-object yields end().
    if (!j.is_object()) {
        problems.push_back({path, "expected an app object, found " + Describe(j)});
        return;
    }
    ReadString(j, "appName", path, bean.appName, problems);
    ReadString(j, "appId", path, bean.appId, problems);
    ReadString(j, "iosId", path, bean.iosId, problems);
    ReadString(j, "title", path, bean.title, problems);
    ReadString(j, "subTitle", path, bean.subTitle, problems);
    ReadString(j, "callToAction", path, bean.callToAction, problems);
    ReadString(j, "customPic", path, bean.customPic, problems);
    ReadString(j, "icon", path, bean.icon, problems);
    ReadString(j, "fullPic", path, bean.fullPic, problems);
    ReadBool(j, "isFull", path, bean.isFull, problems);
    ReadBool(j, "isUnity", path, bean.isUnity, problems);
    ReadString(j, "linkUrl", path, bean.linkUrl, problems);
    ReadBool(j, "isInstall", path, bean.isInstall, problems);
}

Json WriteBean(const AdConfig::RecommendBean& bean) {
    // Json keeps insertion order, so the order of these assignments is the key order of the
    // output.
    Json j = Json::object();
    j["appName"] = bean.appName;
    j["appId"] = bean.appId;
    j["iosId"] = bean.iosId;
    j["title"] = bean.title;
    j["subTitle"] = bean.subTitle;
    j["callToAction"] = bean.callToAction;
    j["customPic"] = bean.customPic;
    j["icon"] = bean.icon;
    j["fullPic"] = bean.fullPic;
    j["isFull"] = bean.isFull;
    j["isUnity"] = bean.isUnity;
    j["linkUrl"] = bean.linkUrl;
    j["isInstall"] = bean.isInstall;
    // Pictures are not serialisable; the keys show which ones were held.
    Json textures = Json::object();
    for (const auto& [type, picture] : bean.textures) textures[ToString(type)] = nullptr;
    j["textures"] = std::move(textures);
    return j;
}

}  // namespace VelomarkAds::ConfigJson
