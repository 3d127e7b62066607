#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "engine/core/ThreadAnnotations.h"

// An append-only file of JSON lines that survives a crash of the process: each line goes to the
// kernel in one write() on an O_APPEND descriptor, so after a crash every line is either
// complete or absent (a short write, e.g. on a full disk, is cut back off). Durability against
// power loss: fdatasync() at most once per `syncIntervalMs` (0: after every line), and on
// Flush() and destruction; lines written after the last sync may be lost with the machine,
// never with the process. A file found ending inside a line (cut off by an earlier run) gets a
// line break before the first new line, so no new line is glued to the broken one. Any thread:
// one mutex guards the descriptor.
class JsonLinesFile {
public:
    // Creates the folder and opens (or creates) the file. `ok()` tells whether that worked.
    explicit JsonLinesFile(std::filesystem::path path, std::int64_t syncIntervalMs = 1000);
    ~JsonLinesFile();
    JsonLinesFile(const JsonLinesFile&) = delete;
    JsonLinesFile& operator=(const JsonLinesFile&) = delete;

    bool ok() const {
        MutexLock lock(mutex_);
        return fd_ >= 0;
    }
    const std::filesystem::path& path() const { return path_; }
    // The last failure (opening, or a write that came up short); a copy, as writers may set it.
    std::string error() const {
        MutexLock lock(mutex_);
        return error_;
    }

    // Appends `line` (a newline is added). False when the line could not be written whole.
    bool Append(const std::string& line);
    // fdatasync now.
    void Flush();

    // "2024-06-10T06:13:20.123Z" for milliseconds since 1970 UTC (the "time" of a line).
    static std::string UtcTime(std::int64_t unixMillis);

private:
    std::filesystem::path path_;
    std::int64_t syncIntervalMs_;
    mutable Mutex mutex_;
    int fd_ GUARDED_BY(mutex_) = -1;
    std::int64_t lastSyncMs_ GUARDED_BY(mutex_) = 0;
    bool unsynced_ GUARDED_BY(mutex_) = false;
    bool startNewLine_ GUARDED_BY(mutex_) = false;  // the file ended inside a line: the first append ends it
    std::string error_ GUARDED_BY(mutex_);
};
