/*
 * Sends analytics calls from anywhere in the process to the one installed backend. The shorter
 * LogEvent forms wrap their argument in a list and end in the vector form, which checks the
 * collection switch and the backend slot under the mutex before it forwards; SetUserProperty makes
 * the same check itself.
 */
#include "platform/analytics/AnalyticsSdk.h"

#include "engine/core/ThreadAnnotations.h"

namespace {
struct State {
    Mutex mutex;
    std::unique_ptr<AnalyticsBackend> backend GUARDED_BY(mutex);
    bool collectionEnabled GUARDED_BY(mutex) = true;
};
// Built on the first call, which C++ makes thread-safe, so even code that runs during static
// initialisation finds a ready state.
State& Shared() {
    static State state;
    return state;
}
}  // namespace

std::unique_ptr<AnalyticsBackend> AnalyticsSdk::SetBackend(std::unique_ptr<AnalyticsBackend> backend) {
    State& s = Shared();
    MutexLock lock(s.mutex);
    // After the swap the parameter holds the previous backend. Returning it leaves its destruction
    // to the caller, outside the lock. Passing nullptr empties the slot.
    std::swap(s.backend, backend);
    return backend;
}

void AnalyticsSdk::SetAnalyticsCollectionEnabled(bool enabled) {
    State& s = Shared();
    MutexLock lock(s.mutex);
    s.collectionEnabled = enabled;
}

bool AnalyticsSdk::analyticsCollectionEnabled() {
    State& s = Shared();
    MutexLock lock(s.mutex);
    return s.collectionEnabled;
}

void AnalyticsSdk::LogEvent(const std::string& name) { LogEvent(name, std::vector<AnalyticsParameter>{}); }

void AnalyticsSdk::LogEvent(const std::string& name, const std::string& parameterName, const std::string& value) {
    LogEvent(name, std::vector<AnalyticsParameter>{{parameterName, value}});
}

void AnalyticsSdk::LogEvent(const std::string& name, const std::string& parameterName, std::int64_t value) {
    LogEvent(name, std::vector<AnalyticsParameter>{{parameterName, value}});
}

void AnalyticsSdk::LogEvent(const std::string& name, const std::string& parameterName, double value) {
    LogEvent(name, std::vector<AnalyticsParameter>{{parameterName, value}});
}

void AnalyticsSdk::LogEvent(const std::string& name, const std::vector<AnalyticsParameter>& parameters) {
    State& s = Shared();
    MutexLock lock(s.mutex);
    // A call made while the switch is off is dropped, not queued, so switching collection on later
    // does not bring it back.
    if (s.collectionEnabled && s.backend) s.backend->LogEvent(name, parameters);
}

void AnalyticsSdk::SetUserProperty(const std::string& name, const std::string& value) {
    State& s = Shared();
    MutexLock lock(s.mutex);
    if (s.collectionEnabled && s.backend) s.backend->SetUserProperty(name, value);
}
