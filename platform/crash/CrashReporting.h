#pragma once

#include <memory>
#include <string>

// The crash-reporting SDK as the app sees it: recording a handled exception (its type, its
// message and where it was caught). Any thread: one mutex guards the backend slot, and
// backends are called under it.
struct HandledException {
    std::string type;     // e.g. "std::runtime_error"
    std::string message;  // what()
    std::string where;    // the catching site, e.g. "AdMobAd.OnInterstitialLoaded"
};

class CrashBackend {
public:
    virtual ~CrashBackend() = default;
    virtual void RecordException(const HandledException& e) = 0;
};

class CrashReporting {
public:
    // Installs the backend (start-up wiring, tests); without one, reports are dropped.
    // Returns the previous backend.
    static std::unique_ptr<CrashBackend> SetBackend(std::unique_ptr<CrashBackend> backend);
    static void RecordException(const HandledException& e);
    // The dynamic type name of `e` (demangled) with its what().
    static void RecordException(const std::exception& e, const std::string& where);
};
