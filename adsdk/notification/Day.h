#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace VelomarkAds {

// One local notification of a weekly plan: what it says and the time of day it is due. Plain
// data; the JSON keys are the lower-case member names, written in declaration order. Absent
// texts are std::nullopt (written as null), absent numbers 0, absent flags false.
struct Day {
    std::int32_t Identifier = 0;       // identity of the message
    std::optional<std::string> Title;  // title text, UTF-8
    std::optional<std::string> Body;   // body text, UTF-8
    std::int32_t Hour = 0;             // local time of day it is due; not range-checked
    std::int32_t Minute = 0;
    std::int32_t Second = 0;
    bool Repeat = false;              // recurs every week
    std::optional<std::string> Data;  // free payload handed to the app, kept as the exact text

    // The message's JSON object text with Converter::Settings (one line).
    [[nodiscard]] std::string ToString() const;

    bool operator==(const Day&) const = default;
};

}  // namespace VelomarkAds
