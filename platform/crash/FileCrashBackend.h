#pragma once

#include <filesystem>
#include <memory>

#include "platform/crash/CrashReporting.h"

class JsonLinesFile;

// Appends each handled exception to DATA/crash/handled.jsonl as one JSON line
//   {"ts":...,"time":"...Z","type":"std::runtime_error","message":"...","where":"..."}
// synced at once (reports are rare and matter most right before a crash).
class FileCrashBackend : public CrashBackend {
public:
    explicit FileCrashBackend(const std::filesystem::path& dataDir);
    ~FileCrashBackend() override;
    static std::filesystem::path ReportsFile(const std::filesystem::path& dataDir);
    void RecordException(const HandledException& e) override;

private:
    std::unique_ptr<JsonLinesFile> file_;
};

// Keeps the reports in memory (tests); the vector is shared so a test can hold it.
class MemoryCrashBackend : public CrashBackend {
public:
    MemoryCrashBackend() : reports_(std::make_shared<std::vector<HandledException>>()) {}
    std::shared_ptr<std::vector<HandledException>> reports() const { return reports_; }
    void RecordException(const HandledException& e) override { reports_->push_back(e); }

private:
    std::shared_ptr<std::vector<HandledException>> reports_;
};
