#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

// Developer log lines (the common engine's Debug), written through spdlog. Any thread.
class Debug {
public:
    enum class Level { Log, Warning, Error, Exception };
    using Sink = std::function<void(Level, std::string_view)>;

    static void Log(std::string_view message);
    static void LogWarning(std::string_view message);
    static void LogError(std::string_view message);
    static void LogException(const std::exception& e);
    static void LogException(std::string_view what);

    template <class... Args>
    requires(sizeof...(Args) > 0) static void Log(fmt::format_string<Args...> f, Args&&... args) {
        Log(std::string_view(fmt::format(f, std::forward<Args>(args)...)));
    }
    template <class... Args>
    requires(sizeof...(Args) > 0) static void LogWarning(fmt::format_string<Args...> f, Args&&... args) {
        LogWarning(std::string_view(fmt::format(f, std::forward<Args>(args)...)));
    }
    template <class... Args>
    requires(sizeof...(Args) > 0) static void LogError(fmt::format_string<Args...> f, Args&&... args) {
        LogError(std::string_view(fmt::format(f, std::forward<Args>(args)...)));
    }

    // Every line also goes to `sink` (nullptr: none). Returns the previous sink.
    static Sink SetSink(Sink sink);
    // spdlog output on stderr on/off (on by default; quiet test runs turn it off).
    static void SetConsoleEnabled(bool enabled);

    // Collects the lines logged during its lifetime (tests). Restores the previous sink.
    class Capture {
    public:
        struct Line {
            Level level;
            std::string text;
        };
        Capture();
        ~Capture();
        Capture(const Capture&) = delete;
        Capture& operator=(const Capture&) = delete;
        std::vector<Line> lines() const;
        // True when a line at `level` contains `text`.
        bool Contains(std::string_view text) const;
        bool Contains(Level level, std::string_view text) const;
        void Clear();

    private:
        struct Impl;
        std::shared_ptr<Impl> impl_;  // shared with the installed sink
        Sink previous_;
    };
};
