#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <variant>

class WebRequest;

// The remote-configuration SDK as the app sees it. The desktop backend fetches one JSON object
// of key/value pairs from a settings address (GET, 10 s time-out); string values are taken as
// they are, numbers and booleans by their JSON text. Fetched values become visible only after
// ActivateAsync. Completions run on the main thread at the engine's frame pump (the fetch waits
// for its web request there), never inside the call that started them. Main thread only.
namespace RemoteConfig {

enum class ValueSource { StaticValue, DefaultValue, RemoteValue };
enum class LastFetchStatus { Success, Failure, Pending };
enum class FetchFailureReason { Invalid, Throttled, Error };
enum class TaskStatus { RanToCompletion, Faulted, Canceled };

using DefaultValue = std::variant<std::int32_t, float, std::int64_t, double, bool, std::string>;

// The text the service holds for a default: numbers in their shortest form ("2.5"), booleans as
// "true" / "false", texts as they are.
std::string DefaultText(const DefaultValue& value);

// One value: the text as the service holds it, read in several ways.
class ConfigValue {
public:
    ConfigValue() = default;
    ConfigValue(std::string text, ValueSource source) : text_(std::move(text)), source_(source) {}

    // "true"/"1"/"yes"/"on" (any case) are true.
    bool BooleanValue() const;
    // 0 when the text is no integer (a whole-number double counts).
    std::int64_t LongValue() const;
    // 0 when the text is no number.
    double DoubleValue() const;
    const std::string& StringValue() const { return text_; }
    ValueSource Source() const { return source_; }

private:
    std::string text_;
    ValueSource source_ = ValueSource::StaticValue;
};

struct ConfigInfo {
    LastFetchStatus lastFetchStatus = LastFetchStatus::Pending;
    FetchFailureReason lastFetchFailureReason = FetchFailureReason::Invalid;
    std::chrono::system_clock::time_point throttledEndTime{};  // Failure + Throttled only
    std::chrono::system_clock::time_point fetchTime{};         // of the last successful fetch
};

class RemoteConfigSdk {
public:
    static RemoteConfigSdk& DefaultInstance();

    // The document's address; "" makes every fetch fail with reason Error. PEM CA file for https.
    void SetSourceUrl(std::string url) { url_ = std::move(url); }
    const std::string& sourceUrl() const { return url_; }
    void SetCaFile(std::string path) { caFile_ = std::move(path); }

    void SetDefaultsAsync(const std::map<std::string, DefaultValue>& defaults, std::function<void()> done);
    // Fetches unless the last successful fetch is younger than `cacheExpiration` (then succeeds
    // from the cache). An answer of 429 sets Failure + Throttled for 60 s, and fetches during that time fail at once
    // the same way; a network error or other HTTP error gives Failure + Error; a body that is not a JSON object of
    // scalars gives Failure + Invalid. Failures end the task as Faulted.
    void FetchAsync(std::chrono::seconds cacheExpiration, std::function<void(TaskStatus)> done);
    // Makes the last fetched values the active ones; `done(changed)`.
    void ActivateAsync(std::function<void(bool changed)> done);

    ConfigValue GetValue(const std::string& key) const;
    const ConfigInfo& Info() const { return info_; }

    // Back to the state of a fresh process (tests).
    void ResetForTests();

private:
    void Post(std::function<void()> work);

    std::string url_;
    std::string caFile_;
    std::map<std::string, std::string> defaults_;
    std::map<std::string, std::string> fetched_;
    std::map<std::string, std::string> active_;
    bool hasFetched_ = false;
    ConfigInfo info_;
};

}  // namespace RemoteConfig
