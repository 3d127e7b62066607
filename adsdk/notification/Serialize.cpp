/*
 * Turns a weekly plan or a single message into JSON text in two stages: ToJsonValue builds an
 * ordered value, then Dump lays it out. ToString and ToJson go through the same Dump, so text
 * handling stays the same for both. The ordered JSON type keeps keys in the order they are
 * assigned, which makes the order of the statements part of the output format.
 */
#include "adsdk/notification/Serialize.h"

namespace VelomarkAds {

using Json = nlohmann::ordered_json;

namespace {

Json Text(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

}  // namespace

Json Serialize::ToJsonValue(const Day& message) {
    Json j = Json::object();
    j["identifier"] = message.Identifier;
    j["title"] = Text(message.Title);
    j["body"] = Text(message.Body);
    j["hour"] = message.Hour;
    j["minute"] = message.Minute;
    j["second"] = message.Second;
    j["repeat"] = message.Repeat;
    j["data"] = Text(message.Data);
    return j;
}

Json Serialize::ToJsonValue(const IosLocalWeekNotification& plan) {
    Json j = Json::object();
    for (const auto& day : IosLocalWeekNotification::Weekdays) {
        const auto& list = plan.*day.list;
        // A missing list is written as null, while an empty one falls through to the array branch
        // and becomes [], so a reader can tell them apart.
        if (!list) {
            j[day.key] = nullptr;
            continue;
        }
        Json messages = Json::array();
        for (const Day& message : *list) messages.push_back(ToJsonValue(message));
        j[day.key] = std::move(messages);
    }
    return j;
}

std::string Serialize::Dump(const Json& value, const JsonSettings& settings) {
    // Chinese texts stay readable (no \u escapes); bad UTF-8 becomes U+FFFD instead of throwing.
    return value.dump(settings.indent, ' ', false, Json::error_handler_t::replace);
}

std::string Serialize::ToJson(const IosLocalWeekNotification& plan, const JsonSettings& settings) {
    return Dump(ToJsonValue(plan), settings);
}

std::string Day::ToString() const { return Serialize::Dump(Serialize::ToJsonValue(*this), Converter::Settings); }

std::string IosLocalWeekNotification::ToJson() const { return Serialize::ToJson(*this); }

}  // namespace VelomarkAds
