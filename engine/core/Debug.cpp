/*
 * Sends log lines to stderr through spdlog, unless the console is off, and then to one optional
 * sink. The public log calls all funnel into Write, which reads the process-wide LogState. Capture
 * installs a sink that stores each line and passes it on to the sink it replaced, so nested
 * captures must end in the reverse order of their creation.
 */
#include "engine/core/Debug.h"

#include <atomic>
#include <mutex>

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

namespace {
struct LogState {
    std::mutex mutex;  // guards sink
    std::shared_ptr<Debug::Sink> sink;
    std::atomic<bool> console{true};
    std::shared_ptr<spdlog::logger> logger;

    LogState() {
        // Built directly and not registered with spdlog, so global calls such as spdlog::set_level
        // leave this logger alone.
        logger = std::make_shared<spdlog::logger>("sinkhole", std::make_shared<spdlog::sinks::stderr_color_sink_mt>());
        logger->set_pattern("[%H:%M:%S.%e] [%^%l%$] %v");
        logger->set_level(spdlog::level::trace);
    }
};

LogState& L() {
    static LogState state;
    return state;
}

void Write(Debug::Level level, std::string_view message) {
    LogState& l = L();
    if (l.console.load(std::memory_order_relaxed)) {
        switch (level) {
            // The text is an argument to "{}", so braces inside a message print as they are
            // instead of being parsed as a format.
            case Debug::Level::Log: l.logger->info("{}", message); break;
            case Debug::Level::Warning: l.logger->warn("{}", message); break;
            case Debug::Level::Error: l.logger->error("{}", message); break;
            case Debug::Level::Exception: l.logger->critical("{}", message); break;
        }
    }
    // This shared_ptr copy keeps the sink alive through the call even if it is replaced meanwhile.
    std::shared_ptr<Debug::Sink> sink;
    {
        std::lock_guard lock(l.mutex);
        sink = l.sink;
    }
    if (sink && *sink) (*sink)(level, message);  // outside the lock: a sink may log
}
}  // namespace

void Debug::Log(std::string_view message) { Write(Level::Log, message); }
void Debug::LogWarning(std::string_view message) { Write(Level::Warning, message); }
void Debug::LogError(std::string_view message) { Write(Level::Error, message); }
void Debug::LogException(const std::exception& e) { Write(Level::Exception, e.what()); }
void Debug::LogException(std::string_view what) { Write(Level::Exception, what); }

Debug::Sink Debug::SetSink(Sink sink) {
    LogState& l = L();
    std::lock_guard lock(l.mutex);
    Sink previous = l.sink ? *l.sink : Sink{};
    // An empty sink is stored as null, which turns forwarding off; the next SetSink then returns
    // an empty Sink.
    l.sink = sink ? std::make_shared<Sink>(std::move(sink)) : nullptr;
    return previous;
}

void Debug::SetConsoleEnabled(bool enabled) { L().console = enabled; }

// ---- Capture ----

struct Debug::Capture::Impl {
    mutable std::mutex mutex;  // guards lines (sinks may be called from any thread)
    std::vector<Line> lines;
};

Debug::Capture::Capture() : impl_(std::make_shared<Impl>()) {
    // The sink holds Impl by shared_ptr and not through this, so a call still running on another
    // thread can store its line after the Capture is gone.
    std::shared_ptr<Impl> impl = impl_;
    // Chains to the sink that was there before, so nested captures all see the lines.
    std::shared_ptr<Sink> previous = std::make_shared<Sink>();
    *previous = SetSink([impl, previous](Level level, std::string_view text) {
        {
            std::lock_guard lock(impl->mutex);
            impl->lines.push_back({level, std::string(text)});
        }
        if (*previous) (*previous)(level, text);
    });
    previous_ = *previous;
}

Debug::Capture::~Capture() { SetSink(previous_); }

std::vector<Debug::Capture::Line> Debug::Capture::lines() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->lines;
}

bool Debug::Capture::Contains(std::string_view text) const {
    std::lock_guard lock(impl_->mutex);
    for (const auto& l : impl_->lines) {
        if (l.text.find(text) != std::string::npos) return true;
    }
    return false;
}

bool Debug::Capture::Contains(Level level, std::string_view text) const {
    std::lock_guard lock(impl_->mutex);
    for (const auto& l : impl_->lines) {
        if (l.level == level && l.text.find(text) != std::string::npos) return true;
    }
    return false;
}

void Debug::Capture::Clear() {
    std::lock_guard lock(impl_->mutex);
    impl_->lines.clear();
}
