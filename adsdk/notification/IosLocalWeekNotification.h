#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "adsdk/notification/Day.h"

namespace VelomarkAds {

// A weekly plan of local notifications: for each day of the week the messages due that day.
// A missing list (std::nullopt, null in JSON) differs from an empty one and both survive a round
// trip. Nothing in the ad layer schedules a plan; this is the model and its JSON form for a
// scheduler to build on. Plain data, no shared state: safe from any thread.
struct IosLocalWeekNotification {
    using DayList = std::optional<std::vector<Day>>;

    DayList Monday;
    DayList Tuesday;
    DayList Wednesday;
    DayList Thursday;
    DayList Friday;
    DayList Saturday;
    DayList Sunday;

    // A day's JSON key and its list, in the written order (Monday first).
    struct Weekday {
        const char* key;
        DayList IosLocalWeekNotification::*list;
    };
    static constexpr std::array<Weekday, 7> Weekdays{{
        {"monday", &IosLocalWeekNotification::Monday},
        {"tuesday", &IosLocalWeekNotification::Tuesday},
        {"wednesday", &IosLocalWeekNotification::Wednesday},
        {"thursday", &IosLocalWeekNotification::Thursday},
        {"friday", &IosLocalWeekNotification::Friday},
        {"saturday", &IosLocalWeekNotification::Saturday},
        {"sunday", &IosLocalWeekNotification::Sunday},
    }};

    // Reads a plan with Converter::Settings. Keys may come in any order; keys the model lacks
    // (metadata such as "$type" included) are ignored; an absent key leaves its default. Throws
    // PlanFormatError, listing every bad key, for text that is not JSON, a top level that is not
    // an object, and values of the wrong type or outside 32 bits; never anything else.
    [[nodiscard]] static IosLocalWeekNotification FromJson(std::string_view json);
    // Largest plan file a reader takes (a week of messages is a few KB).
    static constexpr std::size_t kMaxPlanBytes = 1u << 20;

    // Same as Serialize::ToJson(*this).
    [[nodiscard]] std::string ToJson() const;

    bool operator==(const IosLocalWeekNotification&) const = default;
};

}  // namespace VelomarkAds
