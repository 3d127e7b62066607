/*
 * Builds a week plan from JSON text, or throws a PlanFormatError that lists what is wrong with it.
 * The text is parsed into a document first, then a reader walks the weekday lists, their messages
 * and the fields of each message, writing straight into the plan. Faults in the content do not
 * stop the walk; they gather in the reader's problem list, and the plan is returned only if that
 * list is still empty at the end.
 */
#include "adsdk/notification/IosLocalWeekNotification.h"

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "adsdk/notification/PlanFormatError.h"
#include "adsdk/utils/JsonKind.h"

namespace VelomarkAds {

namespace {

using Json = nlohmann::ordered_json;

// Reads the members of one document, collecting a problem per bad key so a damaged plan is
// refused as a whole with every reason at once. Members the model lacks are skipped unread.
class PlanReader {
public:
    std::vector<PlanProblem> problems;

    void Plan(const Json& doc, IosLocalWeekNotification& plan) {
        for (const auto& day : IosLocalWeekNotification::Weekdays) {
            auto it = doc.find(day.key);
            // A missing key and an explicit null both leave the day's list unset. An empty array
            // goes on and yields a list that is set but has no messages, so the two cases stay
            // distinct.
            if (it == doc.end() || it->is_null()) continue;  // missing list
            if (!it->is_array()) {
                Bad(day.key, "expected an array of messages or null, found " + JsonKind(*it));
                continue;
            }
            auto& list = (plan.*day.list).emplace();
            list.reserve(it->size());
            // The message is appended with its defaults and then filled in place. The path names
            // it for problem reports: a bad hour in the third message under key k is reported at
            // "k[2].hour".
            for (std::size_t i = 0; i < it->size(); ++i)
                Message((*it)[i], std::string(day.key) + "[" + std::to_string(i) + "]", list.emplace_back());
        }
    }

private:
    void Bad(std::string key, std::string message) { problems.push_back({std::move(key), std::move(message)}); }

    // Each field is read even if an earlier one failed, so a message with three bad fields gives
    // three problems.
    void Message(const Json& j, const std::string& path, Day& out) {
        if (!j.is_object()) return Bad(path, "expected a message object, found " + JsonKind(j));
        Int(j, path, "identifier", out.Identifier);
        Text(j, path, "title", out.Title);
        Text(j, path, "body", out.Body);
        Int(j, path, "hour", out.Hour);
        Int(j, path, "minute", out.Minute);
        Int(j, path, "second", out.Second);
        Flag(j, path, "repeat", out.Repeat);
        Text(j, path, "data", out.Data);
    }

    // A 32-bit integer; a number written with a zero fraction (9.0, 1e2) is accepted as integral.
    void Int(const Json& j, const std::string& path, const char* key, std::int32_t& out) {
        auto it = j.find(key);
        // A missing number keeps the default from Day. An explicit null is different: it reaches
        // the last branch and is reported.
        if (it == j.end()) return;
        constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
        constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
        const std::string where = path + "." + key;
        // Must come before the signed test, because is_number_integer() is also true for unsigned
        // values. Read as signed, 18446744073709551615 would become -1 and pass the range check;
        // here it exceeds 2147483647 and is refused.
        if (it->is_number_unsigned()) {
            const auto v = it->get<std::uint64_t>();
            if (v > static_cast<std::uint64_t>(kMax))
                return Bad(where, "integer " + it->dump() + " does not fit 32 bits");
            out = static_cast<std::int32_t>(v);
        } else if (it->is_number_integer()) {
            const auto v = it->get<std::int64_t>();
            if (v < kMin || v > kMax) return Bad(where, "integer " + it->dump() + " does not fit 32 bits");
            out = static_cast<std::int32_t>(v);
        } else if (it->is_number_float()) {
            const double d = it->get<double>();
            // The range is checked before the cast, since converting a double outside the target
            // range is undefined behaviour. So 9.0 gives 9 and 1e2 gives 100, while 9.5 differs
            // from its floor and 3e9 is too large.
            if (!std::isfinite(d) || d != std::floor(d) || d < kMin || d > kMax)
                return Bad(where, "expected a 32-bit integer, found " + it->dump());
            out = static_cast<std::int32_t>(d);
        } else {
            Bad(where, "expected an integer, found " + JsonKind(*it));
        }
    }

    void Text(const Json& j, const std::string& path, const char* key, std::optional<std::string>& out) {
        auto it = j.find(key);
        if (it == j.end()) return;
        if (it->is_null()) {
            out.reset();
        } else if (it->is_string()) {
            out = it->get<std::string>();  // date-shaped texts included: never parsed
        } else {
            Bad(path + "." + key, "expected a string or null, found " + JsonKind(*it));
        }
    }

    void Flag(const Json& j, const std::string& path, const char* key, bool& out) {
        auto it = j.find(key);
        if (it == j.end()) return;
        // No conversion is tried: 0, 1 and the string "true" are all refused, and so is null.
        if (!it->is_boolean()) return Bad(path + "." + key, "expected true or false, found " + JsonKind(*it));
        out = it->get<bool>();
    }
};

}  // namespace

IosLocalWeekNotification IosLocalWeekNotification::FromJson(std::string_view json) {
    Json doc;
    try {
        doc = Json::parse(json.begin(), json.end());
    } catch (const Json::exception& e) {  // parse_error, or out_of_range for a number too big for a double
        // e.what() carries the position ("at line 3, column 7").
        throw PlanFormatError({{"", std::string("not valid JSON: ") + e.what()}});
    }
    // Needed before the walk because find() on a non-object finds nothing, so a top-level array
    // would otherwise pass as a plan with no lists.
    if (!doc.is_object()) throw PlanFormatError({{"", "expected a plan object at the top, found " + JsonKind(doc)}});
    PlanReader reader;
    IosLocalWeekNotification plan;
    reader.Plan(doc, plan);
    // A plan with any problem is dropped here, including the half-filled messages the reader left
    // in it.
    if (!reader.problems.empty()) throw PlanFormatError(std::move(reader.problems));
    return plan;
}

}  // namespace VelomarkAds
