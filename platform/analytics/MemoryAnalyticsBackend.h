#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/analytics/AnalyticsSdk.h"

// Records events in memory (tests). The recorded data is shared, so a test keeps a handle
// while the SDK owns the backend:
//   auto backend = std::make_unique<MemoryAnalyticsBackend>();
//   auto log = backend->log();
//   AnalyticsSdk::SetBackend(std::move(backend));
class MemoryAnalyticsBackend : public AnalyticsBackend {
public:
    struct Event {
        std::string name;
        std::vector<AnalyticsParameter> parameters;
    };
    struct Log {
        std::vector<Event> events;
        std::map<std::string, std::string> userProperties;
    };

    MemoryAnalyticsBackend() : log_(std::make_shared<Log>()) {}
    std::shared_ptr<Log> log() const { return log_; }

    void LogEvent(const std::string& name, const std::vector<AnalyticsParameter>& parameters) override {
        log_->events.push_back({name, parameters});
    }
    void SetUserProperty(const std::string& name, const std::string& value) override {
        log_->userProperties[name] = value;
    }

private:
    std::shared_ptr<Log> log_;
};
