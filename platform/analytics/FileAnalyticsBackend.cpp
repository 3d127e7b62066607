/*
 * Turns each event or user property into one JSON object and appends it as a line to a
 * JsonLinesFile. Stamp starts the object, the caller adds its own fields and Dump makes the text.
 * A file that cannot be opened does not throw: each later call then reports its loss on stderr.
 */
#include "platform/analytics/FileAnalyticsBackend.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "engine/core/Clock.h"
#include "platform/analytics/JsonLinesFile.h"

namespace {

using Json = nlohmann::ordered_json;

// The clock is read once so that both time fields agree. Json keeps insertion order, so they come
// first in the line.
Json Stamp() {
    const std::int64_t ms = Clock::Get().UnixMillis();
    Json j = Json::object();
    j["ts"] = ms;
    j["time"] = JsonLinesFile::UtcTime(ms);
    return j;
}

// Indent -1 keeps the object on one line, as the file format needs. The default error handler
// would throw on invalid UTF-8.
std::string Dump(const Json& j) { return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace); }

}  // namespace

FileAnalyticsBackend::FileAnalyticsBackend(const std::filesystem::path& dataDir, std::int64_t syncIntervalMs)
    : file_(std::make_unique<JsonLinesFile>(EventsFile(dataDir), syncIntervalMs)) {
    if (!file_->ok()) fmt::print(stderr, "analytics: {}\n", file_->error());
}

FileAnalyticsBackend::~FileAnalyticsBackend() = default;

std::filesystem::path FileAnalyticsBackend::EventsFile(const std::filesystem::path& dataDir) {
    return dataDir / "analytics" / "events.jsonl";
}

void FileAnalyticsBackend::LogEvent(const std::string& name, const std::vector<AnalyticsParameter>& parameters) {
    Json line = Stamp();
    line["event"] = name;
    // Starts as an object so that an event without parameters is written with {} and not null.
    Json params = Json::object();
    for (const AnalyticsParameter& p : parameters) {
        // The visit keeps the value's type: the integer 5 becomes 5, the string "5" stays quoted.
        // If a name occurs twice, the last value wins.
        std::visit([&](const auto& v) { params[p.name] = v; }, p.value);
    }
    line["params"] = std::move(params);
    if (!file_->Append(Dump(line))) fmt::print(stderr, "analytics: event {} lost: {}\n", name, file_->error());
}

void FileAnalyticsBackend::SetUserProperty(const std::string& name, const std::string& value) {
    Json line = Stamp();
    line["user_property"] = name;
    line["value"] = value;
    if (!file_->Append(Dump(line))) fmt::print(stderr, "analytics: user property {} lost: {}\n", name, file_->error());
}
