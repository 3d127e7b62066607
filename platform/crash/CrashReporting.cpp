/*
 * Passes handled exceptions to the installed backend and implements the backend that writes them
 * to a file. The std::exception form builds a HandledException and hands it to the other form,
 * which calls the backend under the mutex; FileCrashBackend then appends one JSON line per report.
 */
#include "platform/crash/CrashReporting.h"

#include <cxxabi.h>

#include <cstdlib>
#include <mutex>
#include <typeinfo>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/core/Clock.h"
#include "platform/analytics/JsonLinesFile.h"
#include "platform/crash/FileCrashBackend.h"

namespace {
struct State {
    std::mutex mutex;
    std::unique_ptr<CrashBackend> backend;
};
State& Shared() {
    static State state;
    return state;
}

// Turns a mangled type name into a readable one, such as "St13runtime_error" into
// "std::runtime_error". The result is allocated with malloc, hence std::free as the deleter. If
// demangling fails, the name is returned as it came.
std::string Demangle(const char* name) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> out(abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
    return status == 0 && out ? std::string(out.get()) : std::string(name);
}
}  // namespace

std::unique_ptr<CrashBackend> CrashReporting::SetBackend(std::unique_ptr<CrashBackend> backend) {
    State& s = Shared();
    std::lock_guard lock(s.mutex);
    std::swap(s.backend, backend);
    return backend;
}

void CrashReporting::RecordException(const HandledException& e) {
    State& s = Shared();
    std::lock_guard lock(s.mutex);
    // Without a backend the report is dropped. std::mutex is not recursive, so a backend must not
    // call CrashReporting from here.
    if (s.backend) s.backend->RecordException(e);
}

void CrashReporting::RecordException(const std::exception& e, const std::string& where) {
    // typeid on the reference gives the type that was thrown, even if it was caught as
    // std::exception.
    RecordException(HandledException{Demangle(typeid(e).name()), e.what(), where});
}

// The sync interval 0 syncs after every line, so a report does not wait for a later one to reach
// the disk.
FileCrashBackend::FileCrashBackend(const std::filesystem::path& dataDir)
    : file_(std::make_unique<JsonLinesFile>(ReportsFile(dataDir), 0)) {
    if (!file_->ok()) fmt::print(stderr, "crash reports: {}\n", file_->error());
}

FileCrashBackend::~FileCrashBackend() = default;

std::filesystem::path FileCrashBackend::ReportsFile(const std::filesystem::path& dataDir) {
    return dataDir / "crash" / "handled.jsonl";
}

void FileCrashBackend::RecordException(const HandledException& e) {
    const std::int64_t ms = Clock::Get().UnixMillis();
    nlohmann::ordered_json j;
    j["ts"] = ms;
    j["time"] = JsonLinesFile::UtcTime(ms);
    j["type"] = e.type;
    j["message"] = e.message;
    j["where"] = e.where;
    // The message can hold arbitrary bytes; replacing invalid UTF-8 keeps dump from throwing while
    // an exception is being reported.
    if (!file_->Append(j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)))
        fmt::print(stderr, "crash reports: report lost: {}\n", file_->error());
}
