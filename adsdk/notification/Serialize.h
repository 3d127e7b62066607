#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "adsdk/notification/Converter.h"
#include "adsdk/notification/Day.h"
#include "adsdk/notification/IosLocalWeekNotification.h"

namespace VelomarkAds {

// The written form of a notification plan: one object with the seven day keys from "monday" to
// "sunday", each an array of message objects or null; each message carries its eight keys in
// the order "identifier", "title", "body", "hour", "minute", "second", "repeat", "data", with
// null for an absent text. Texts that are not valid UTF-8 are written with U+FFFD in place of
// the bad bytes, so writing never throws.
class Serialize {
public:
    [[nodiscard]] static std::string ToJson(const IosLocalWeekNotification& plan,
                                            const JsonSettings& settings = Converter::Settings);

    // The same forms as JSON values, for callers that embed or re-indent them.
    [[nodiscard]] static nlohmann::ordered_json ToJsonValue(const IosLocalWeekNotification& plan);
    [[nodiscard]] static nlohmann::ordered_json ToJsonValue(const Day& message);

    // Text of a value with the settings' layout (shared by the plan and Day::ToString).
    [[nodiscard]] static std::string Dump(const nlohmann::ordered_json& value, const JsonSettings& settings);
};

}  // namespace VelomarkAds
