#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace VelomarkAds {

// File operations on the app's storage. Paths are joined the platform way: a rooted second part
// replaces the first. The persistent folder is Application::persistentDataPath().
// Failures to read or write raise std::runtime_error (after the file has been closed).
class FileUtility {
public:
    // Largest file ReadText reads.
    static constexpr std::size_t kMaxReadBytes = 16u << 20;
    // The whole text of persistent folder + path (a leading UTF-8 byte-order mark dropped), or
    // "" when there is no such file. Creates nothing. Throws std::runtime_error when the file
    // cannot be read or is above kMaxReadBytes.
    static std::string ReadText(const std::string& path);

    // Whether a file (not a folder) exists at persistent folder + path, or at root + path.
    static bool Exists(const std::string& path);
    static bool Exists(const std::string& root, const std::string& path);

    // `path` names a file: creates the folder that would hold it, with missing parents.
    static void CreateDirectory(const std::string& path);
    // Creates the folder as above, then an empty file if none exists (an existing one is kept).
    static void CreateFile(const std::string& path);
    // Deletes the file if it exists.
    static void DeleteFile(const std::string& path);

    // Writes `bytes` to path + fileName: creates the folder (failures ignored), opens the file
    // (created if missing), cuts it to length 0, moves to `seek` bytes from the start, writes.
    static void SaveFile(const std::string& path, const std::string& fileName, std::int64_t seek,
                         std::span<const std::uint8_t> bytes);
    static void SaveFile(const std::string& path, const std::string& fileName, std::span<const std::uint8_t> bytes);
    // The UTF-8 bytes of `content`, no byte-order mark.
    static void SaveFile(const std::string& path, const std::string& fileName, std::string_view content);
    // Replaces the file at `path` with `bytes`: deletes it, creates the folder, writes.
    static void SaveFile(const std::string& path, std::span<const std::uint8_t> bytes);

    // True when the strings are equal, or when, after normalising both (backslashes to slashes,
    // each "//" to "/" in one left-to-right pass, lower case), one ends with "/" + the other.
    static bool IsSameFile(const std::string& path1, const std::string& path2);
};

}  // namespace VelomarkAds
