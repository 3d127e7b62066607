#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

// Reading a whole stored file with a size limit. Everything that reads a file of its own (stored
// preferences, configuration copies, settings, level data, cached pictures) goes through here, so
// that a file that was swapped for something else cannot hang or exhaust the process: a FIFO, a
// device such as /dev/zero or a folder is refused without blocking (the file is opened
// non-blocking and must be a regular file), and a file above the reader's limit is refused
// before anything is read. Any thread.
namespace LocalFile {

enum class Status {
    Ok,
    Missing,     // nothing at the path (or a dangling link)
    NotRegular,  // a folder, FIFO, socket or device
    TooLarge,    // above the caller's limit
    Unreadable,  // exists but cannot be opened or read (permissions, I/O error)
};

struct ReadResult {
    Status status = Status::Missing;
    std::string bytes;  // the whole file when ok()
    std::string error;  // why not, without the path: "not a regular file (a FIFO)", ...

    bool ok() const { return status == Status::Ok; }
};

// Common limits, bytes.
inline constexpr std::size_t kSmallFileLimit = 1u << 20;  // settings and other hand-written files
inline constexpr std::size_t kDataFileLimit = 16u << 20;  // stored data: preferences, configurations

ReadResult Read(const std::filesystem::path& path, std::size_t maxBytes);

// "4 MiB", "512 KiB", "100 bytes": a limit in words for messages.
std::string SizeText(std::size_t bytes);

}  // namespace LocalFile
