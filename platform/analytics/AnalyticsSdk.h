#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// The analytics SDK as the app sees it: static calls that log events with parameters and set
// user properties, honouring the data-collection switch (on by default, as the SDK ships).
// Every call may come from any thread: one mutex guards the backend slot and the switch, and
// backends are called under it, so they need no lock of their own for that.
struct AnalyticsParameter {
    std::string name;
    std::variant<std::string, std::int64_t, double> value;
};

// Where events go. Desktop: FileAnalyticsBackend; tests: MemoryAnalyticsBackend.
class AnalyticsBackend {
public:
    virtual ~AnalyticsBackend() = default;
    virtual void LogEvent(const std::string& name, const std::vector<AnalyticsParameter>& parameters) = 0;
    virtual void SetUserProperty(const std::string& name, const std::string& value) = 0;
};

class AnalyticsSdk {
public:
    // Installs the backend (start-up wiring, tests). Without one, events are dropped.
    // Returns the previous backend.
    static std::unique_ptr<AnalyticsBackend> SetBackend(std::unique_ptr<AnalyticsBackend> backend);

    static void SetAnalyticsCollectionEnabled(bool enabled);
    static bool analyticsCollectionEnabled();

    static void LogEvent(const std::string& name);
    static void LogEvent(const std::string& name, const std::string& parameterName, const std::string& value);
    static void LogEvent(const std::string& name, const std::string& parameterName, std::int64_t value);
    static void LogEvent(const std::string& name, const std::string& parameterName, double value);
    static void LogEvent(const std::string& name, const std::vector<AnalyticsParameter>& parameters);
    static void SetUserProperty(const std::string& name, const std::string& value);
};
