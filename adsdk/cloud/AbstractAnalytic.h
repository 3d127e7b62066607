#pragma once

#include <any>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace VelomarkAds {

// An untyped table of event parameters: keys and values of any type, walked in this order.
// An empty std::any stands for a null value.
using AnalyticTable = std::vector<std::pair<std::any, std::any>>;

// The analytics sink: one event per call, named after the category.
class AbstractAnalytic {
public:
    virtual ~AbstractAnalytic() = default;

    virtual void LogEvent(const std::string& category) = 0;
    virtual void LogEvent(const std::string& category, const std::string& action) = 0;
    virtual void LogEvent(const std::string& category, const std::string& action, const std::string& label) = 0;
    virtual void LogEvent(const std::string& category, const std::string& action, const std::string& label,
                          std::int64_t value) = 0;
    virtual void LogEvent(const std::string& category, const std::string& action, const std::string& label,
                          double value) = 0;
    virtual void LogEvent(const std::string& category, const std::string& action, std::int64_t value) = 0;
    virtual void LogEvent(const std::string& category, const std::string& action, double value) = 0;
    virtual void LogEvent(const std::string& category, std::int64_t value) = 0;
    virtual void LogEvent(const std::string& category, double value) = 0;
    virtual void LogEvent(const std::string& category, const AnalyticTable& table) = 0;
    virtual void SetUserProperty(const std::string& name, const std::string& value) = 0;
};

}  // namespace VelomarkAds
