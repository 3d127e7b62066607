#pragma once

#include "adsdk/cloud/AbstractAnalytic.h"

namespace VelomarkAds {

// The analytics sink on the analytics SDK. Cleans event and parameter names so that the
// service accepts them (ValidateKey) and cuts long text values (CutStringIfNecessary); lengths
// count Unicode characters (code points) of the UTF-8 text, and malformed bytes count as one
// non-letter character each. Stateless after construction: callable from any thread (the SDK
// accepts calls from any thread).
class FireAnalytic : public AbstractAnalytic {
public:
    static constexpr int kMaxNameLength = 40;
    static constexpr int kMaxValueLength = 100;
    static constexpr int kMaxUserPropertyNameLength = 24;
    static constexpr int kMaxUserPropertyValueLength = 36;

    // The one instance; its creation switches the SDK's data collection on.
    static FireAnalytic& Instance();

    // Without using the debug line and collection switch of Instance() (tests).
    FireAnalytic() = default;

    using AbstractAnalytic::LogEvent;
    void LogEvent(const std::string& category) override;
    void LogEvent(const std::string& key, const std::string& value) override;
    void LogEvent(const std::string& key, const std::string& name, const std::string& value) override;
    void LogEvent(const std::string& category, const std::string& action, const std::string& label,
                  std::int64_t value) override;
    void LogEvent(const std::string& category, const std::string& action, const std::string& label,
                  double value) override;
    void LogEvent(const std::string& category, const std::string& name, std::int64_t value) override;
    void LogEvent(const std::string& category, const std::string& action, double value) override;
    void LogEvent(const std::string& category, std::int64_t value) override;
    void LogEvent(const std::string& category, double value) override;
    void LogEvent(const std::string& key, const AnalyticTable& table) override;
    void SetUserProperty(const std::string& name, const std::string& value) override;

    // The game's events: an error-log line (test mode only), then LogEvent(key, name, value).
    void LogEventForApp(const std::string& key, const std::string& name, const std::string& value);

    // Empty stays empty; a first character that is not a letter gets a "K" in front; cut to
    // maxSize characters; every character that is not a letter, digit or "_" becomes "_".
    static std::string ValidateKey(const std::string& key, int maxSize);
    // At most kMaxValueLength characters.
    static std::string CutStringIfNecessary(const std::string& v);
};

}  // namespace VelomarkAds
