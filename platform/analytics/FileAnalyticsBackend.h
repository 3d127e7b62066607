#pragma once

#include <filesystem>
#include <memory>

#include "platform/analytics/AnalyticsSdk.h"

class JsonLinesFile;

// Appends every event to DATA/analytics/events.jsonl, one JSON object per line:
//   {"ts":1718000000123,"time":"2024-06-10T06:13:20.123Z","event":"ADSDK_广告位","params":{"第一次成功":"id"}}
// and user properties as {"ts":...,"time":...,"user_property":name,"value":value}. "ts" is
// milliseconds since 1970 UTC on the process clock (Clock). Texts that are not valid UTF-8 are
// written with U+FFFD in place of the bad bytes. Crash safety: see JsonLinesFile.
class FileAnalyticsBackend : public AnalyticsBackend {
public:
    // `dataDir` is the app's data folder; the file is dataDir/analytics/events.jsonl.
    explicit FileAnalyticsBackend(const std::filesystem::path& dataDir, std::int64_t syncIntervalMs = 1000);
    ~FileAnalyticsBackend() override;

    static std::filesystem::path EventsFile(const std::filesystem::path& dataDir);

    void LogEvent(const std::string& name, const std::vector<AnalyticsParameter>& parameters) override;
    void SetUserProperty(const std::string& name, const std::string& value) override;

private:
    std::unique_ptr<JsonLinesFile> file_;
};
