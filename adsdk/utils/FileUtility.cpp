/*
 * Reads, creates, deletes, writes and compares files given as path strings. ReadText and the
 * one-argument Exists look under the persistent folder, while the creating, deleting and saving
 * calls take the path as given, so a relative one is resolved against the current folder. The
 * saving overloads all end in WriteFile, which truncates on opening and turns stream failures into
 * exceptions. IsSameFile works on the text of the paths and never touches the disk.
 */
#include "adsdk/utils/FileUtility.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include "adsdk/utils/Utf8.h"
#include "engine/core/LocalFile.h"
#include "engine/services/Application.h"

namespace VelomarkAds {

namespace fs = std::filesystem;

namespace {

fs::path InPersistentFolder(const std::string& path) { return fs::path(Application::persistentDataPath()) / path; }

// The error_code overload keeps the query from throwing: a path that cannot be examined counts as
// no file.
bool IsFile(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

// Builds a key for comparison, not a path to open. The single pass halves a run of slashes rather
// than collapsing it: "a///b" becomes "a//b".
std::string Normalise(const std::string& path) {
    std::string slashes = path;
    for (char& c : slashes) {
        if (c == '\\') c = '/';
    }
    std::string single;
    single.reserve(slashes.size());
    for (std::size_t i = 0; i < slashes.size();) {
        if (slashes[i] == '/' && i + 1 < slashes.size() && slashes[i + 1] == '/') {
            single.push_back('/');
            i += 2;
        } else {
            single.push_back(slashes[i]);
            ++i;
        }
    }
    return Utf8::ToLower(single);  // every letter, not only A-Z
}

// The strict size test keeps the index of the slash from wrapping below zero. For "/data/a.txt"
// and "a.txt" the sizes are 11 and 5, so index 5 must hold the slash; "/data/ba.txt" fails because
// a letter stands there.
bool EndsWithSlashAnd(const std::string& path, const std::string& tail) {
    return path.size() > tail.size() && path[path.size() - tail.size() - 1] == '/' &&
           path.compare(path.size() - tail.size(), tail.size(), tail) == 0;
}

// Opening already empties the file, so the old content is gone even when a later step fails or
// `seek` is negative. Writing 3 bytes at position 4 gives a 7-byte file whose first 4 bytes read
// as zero; with no bytes to write, the seek alone leaves the length at 0.
void WriteFile(const fs::path& file, std::int64_t seek, std::span<const std::uint8_t> bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::out | std::ios::trunc);
    if (!out.is_open()) throw std::runtime_error("FileUtility: cannot open " + file.string() + " for writing");
    bool ok = seek >= 0;
    if (ok) ok = static_cast<bool>(out.seekp(static_cast<std::streamoff>(seek)));
    if (ok && !bytes.empty()) {
        ok = static_cast<bool>(
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())));
    }
    out.close();  // closed on every path before a failure is raised
    if (seek < 0) throw std::runtime_error("FileUtility: negative write position for " + file.string());
    // close() flushes buffered data and can itself fail, for example on a full disk, so the stream
    // is tested again after it.
    if (!ok || out.fail()) throw std::runtime_error("FileUtility: cannot write " + file.string());
}

}  // namespace

std::string FileUtility::ReadText(const std::string& path) {
    const fs::path file = InPersistentFolder(path);
    if (!IsFile(file)) return "";
    LocalFile::ReadResult read = LocalFile::Read(file, kMaxReadBytes);
    if (read.status == LocalFile::Status::Missing) return "";  // removed since the check
    if (!read.ok()) throw std::runtime_error("FileUtility: cannot read " + file.string() + ": " + read.error);
    std::string text = std::move(read.bytes);
    // The byte-order mark is 3 bytes long in UTF-8, hence the erase count.
    if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
    return text;
}

bool FileUtility::Exists(const std::string& path) { return IsFile(InPersistentFolder(path)); }

bool FileUtility::Exists(const std::string& root, const std::string& path) { return IsFile(fs::path(root) / path); }

void FileUtility::CreateDirectory(const std::string& path) {
    // The last component is dropped: "a/b/c.txt" creates "a/b". With a trailing slash, as in
    // "a/b/", the parent is "a/b" itself.
    const fs::path folder = fs::path(path).parent_path();
    if (folder.empty()) return;  // a bare file name lives in the current folder, which exists
    std::error_code error;
    if (fs::is_directory(folder, error)) return;
    // Resets `error`, so whatever the is_directory query left there for a missing folder does not
    // count as a failure.
    fs::create_directories(folder, error);
    if (error)
        throw std::runtime_error("FileUtility: cannot create folder " + folder.string() + ": " + error.message());
}

void FileUtility::CreateFile(const std::string& path) {
    CreateDirectory(path);
    if (IsFile(path)) return;
    // Append mode creates the file without cutting it, so content written by someone else between
    // the check and this open survives.
    std::ofstream out(path, std::ios::binary | std::ios::app);
    if (!out.is_open()) throw std::runtime_error("FileUtility: cannot create " + path);
}

void FileUtility::DeleteFile(const std::string& path) {
    // This test also protects folders, since fs::remove would delete an empty one.
    if (!IsFile(path)) return;
    std::error_code error;
    fs::remove(path, error);
    if (error) throw std::runtime_error("FileUtility: cannot delete " + path + ": " + error.message());
}

void FileUtility::SaveFile(const std::string& path, const std::string& fileName, std::int64_t seek,
                           std::span<const std::uint8_t> bytes) {
    const fs::path file = fs::path(path) / fileName;
    try {
        // Passes the full file path because CreateDirectory drops the last component. A subfolder
        // inside `fileName` is created as well.
        CreateDirectory(file.string());
    } catch (const std::exception&) {
        // Ignored: opening the file below reports a folder that could not be made.
    }
    WriteFile(file, seek, bytes);
}

void FileUtility::SaveFile(const std::string& path, const std::string& fileName, std::span<const std::uint8_t> bytes) {
    SaveFile(path, fileName, 0, bytes);
}

void FileUtility::SaveFile(const std::string& path, const std::string& fileName, std::string_view content) {
    SaveFile(path, fileName, 0,
             std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(content.data()), content.size()));
}

void FileUtility::SaveFile(const std::string& path, std::span<const std::uint8_t> bytes) {
    // The old file goes first, so a failure in a later step leaves neither the old content nor a
    // complete new one. Unlike in the overloads with a file name, a folder that cannot be created
    // raises here.
    DeleteFile(path);
    CreateDirectory(path);
    WriteFile(path, 0, bytes);
}

// Lets a relative path match a longer one: "C:\Pics\A.png" becomes "c:/pics/a.png", which ends
// with "/" plus "pics/a.png". Parts such as ".." are compared as plain text, not resolved.
bool FileUtility::IsSameFile(const std::string& path1, const std::string& path2) {
    if (path1 == path2) return true;
    const std::string a = Normalise(path1);
    const std::string b = Normalise(path2);
    return EndsWithSlashAnd(a, b) || EndsWithSlashAnd(b, a);
}

}  // namespace VelomarkAds
