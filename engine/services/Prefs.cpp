/*
 * Keeps settings in an in-memory map and mirrors it to a JSON file. Constructing a store loads the
 * file at once; after that the getters and setters touch only the map, and a dirty flag tells Save
 * whether there is anything to write. Load and Save are tied together by the refusal text: if a
 * bad file can be neither used nor moved aside, that text blocks later writes. The static facade
 * keeps one store in a slot and creates it on first use. Neither closing nor destroying a store
 * saves it, so callers have to call Save themselves.
 */
#include "engine/services/Prefs.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>
#include <system_error>

#include <nlohmann/json.hpp>

#include "engine/core/Clock.h"
#include "engine/core/Debug.h"
#include "engine/core/LocalFile.h"
#include "engine/services/Application.h"
#include "engine/services/ApplicationHost.h"

namespace fs = std::filesystem;

namespace {

// Shared by Save, which appends its process id (prefs.json.tmp-4242), and Load, which removes
// files with this prefix. Both must use the same marker.
constexpr std::string_view kTempMarker = ".tmp-";

// Has to be called before anything else can change errno.
std::string ErrnoText() { return std::strerror(errno); }

// Writes all of `data` to `fd`, retrying short writes and interruptions.
bool WriteAll(int fd, const std::string& data) {
    // Counts the bytes already written. If 10 bytes are asked for and write takes 6, the next
    // round sends 4 from offset 6.
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Goes into the names of files set aside. The text is 15 characters long, well within the buffer.
std::string UtcStamp() {
    const std::time_t t = std::chrono::system_clock::to_time_t(Clock::Get().Now());
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &tm);
    return text;
}

}  // namespace

PrefsStore::PrefsStore(fs::path folder) : folder_(std::move(folder)) { Load(); }

std::int32_t PrefsStore::GetInt(std::string_view key, std::int32_t defaultValue) const {
    const auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    // There is no conversion between kinds: a stored text "7" gives the default here, not 7.
    if (const auto* value = std::get_if<std::int32_t>(&it->second)) return *value;
    return defaultValue;
}

std::string PrefsStore::GetString(std::string_view key, std::string_view defaultValue) const {
    const auto it = values_.find(key);
    if (it == values_.end()) return std::string(defaultValue);
    if (const auto* value = std::get_if<std::string>(&it->second)) return *value;
    return std::string(defaultValue);
}

void PrefsStore::SetInt(std::string_view key, std::int32_t value) {
    values_.insert_or_assign(std::string(key), Value(value));
    // Set even when the value is unchanged, so the next Save writes the file.
    dirty_ = true;
}

void PrefsStore::SetString(std::string_view key, std::string_view value) {
    values_.insert_or_assign(std::string(key), Value(std::string(value)));
    dirty_ = true;
}

// The pointer refers into the map. It stays valid while other keys are added, but not after this
// key is deleted or the store is replaced.
const PrefsStore::Value* PrefsStore::Find(std::string_view key) const {
    const auto it = values_.find(key);
    return it == values_.end() ? nullptr : &it->second;
}

bool PrefsStore::HasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

void PrefsStore::DeleteKey(std::string_view key) {
    const auto it = values_.find(key);
    // Deleting an absent key leaves the store clean, so it causes no write.
    if (it == values_.end()) return;
    values_.erase(it);
    dirty_ = true;
}

void PrefsStore::DeleteAll() {
    if (values_.empty()) return;
    values_.clear();
    dirty_ = true;
}

void PrefsStore::Load() {
    values_.clear();
    dirty_ = false;

    // Temporary files left by a save that was cut short hold nothing the real file lacks.
    std::error_code ec;
    const std::string tempPrefix = std::string(kFileName) + std::string(kTempMarker);
    // The error_code overloads keep a missing folder from throwing: ec is set and the loop body
    // does not run.
    for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().filename().string().starts_with(tempPrefix)) fs::remove(it->path(), ec);
    }

    const fs::path path = filePath();
    LocalFile::ReadResult file = LocalFile::Read(path, kMaxFileBytes);
    // No file is the normal first start, so nothing is logged and the store stays empty.
    if (file.status == LocalFile::Status::Missing) return;
    if (!file.ok()) {
        // Whatever it holds cannot be read now (another owner, a FIFO, far too big): it is set
        // aside like a damaged file, so that the first save cannot replace a stored game.
        KeepDamagedFile("cannot be read: " + file.error);
        return;
    }

    const auto json = nlohmann::json::parse(file.bytes, nullptr, /*allow_exceptions=*/false);
    if (json.is_discarded() || !json.is_object()) {
        KeepDamagedFile(json.is_discarded() ? "not valid JSON" : "not a JSON object");
        return;
    }

    std::string badKeys;
    for (const auto& [key, value] : json.items()) {
        // Integers must fit 32 bits: 2147483647 is taken, 2147483648 is not. The separate unsigned
        // test is needed because 18446744073709551615 read as a signed 64-bit value becomes -1,
        // which would pass the range check.
        if (value.is_string()) {
            values_.emplace(key, Value(value.get<std::string>()));
        } else if (value.is_number_integer() && value.get<std::int64_t>() >= std::numeric_limits<std::int32_t>::min() &&
                   value.get<std::int64_t>() <= std::numeric_limits<std::int32_t>::max() &&
                   !(value.is_number_unsigned() &&
                     value.get<std::uint64_t>() > std::numeric_limits<std::int32_t>::max())) {
            values_.emplace(key, Value(static_cast<std::int32_t>(value.get<std::int64_t>())));
        } else {
            // Fractions, booleans, nulls, arrays and objects end up here, as do integers out of
            // range.
            badKeys += (badKeys.empty() ? "" : ", ") + key;
        }
    }
    if (!badKeys.empty()) {
        // The readable values stay; the original file is kept for whoever wants the rest.
        KeepDamagedFile("unsupported values for keys " + badKeys);
        // The original has been renamed away, so the store counts as changed and the next Save
        // writes the readable values to a new file.
        dirty_ = true;
    }
}

void PrefsStore::KeepDamagedFile(const std::string& why) {
    const fs::path path = filePath();
    const std::string base = path.string() + ".damaged-" + UtcStamp();
    fs::path aside = base;
    std::error_code ec;
    // A second file set aside within the same second gets the suffix -2, the next one -3.
    for (int n = 2; fs::exists(aside, ec) && n < 1000; ++n) aside = base + "-" + std::to_string(n);
    fs::rename(path, aside, ec);
    if (ec) {
        // Left where it is, so it must not be overwritten either: this store does not save.
        saveRefusal_ = path.string() + " is damaged (" + why + ") and could not be moved aside (" + ec.message() +
                       "); it is left as it is and nothing is saved over it";
        Debug::LogError("Prefs: " + saveRefusal_ + "; starting with no stored values");
    } else {
        Debug::LogError("Prefs: " + path.string() + " is damaged (" + why + "); kept as " + aside.string());
    }
}

bool PrefsStore::Save() {
    // Comes before the refusal check, so an unchanged store reports success even when it may not
    // write.
    if (!dirty_) return true;
    if (!saveRefusal_.empty()) {
        Debug::LogError("Prefs: not saving: " + saveRefusal_);
        return false;
    }

    nlohmann::json json = nlohmann::json::object();
    for (const auto& [key, value] : values_) {
        if (const auto* number = std::get_if<std::int32_t>(&value)) {
            json[key] = *number;
        } else {
            json[key] = std::get<std::string>(value);
        }
    }
    // Invalid UTF-8 in a key or value is written as U+FFFD rather than failing the whole save.
    const std::string text = json.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";

    const fs::path path = filePath();
    auto fail = [&](const std::string& what) {
        Debug::LogError("Prefs: saving " + path.string() + " failed: " + what);
        return false;
    };

    std::error_code ec;
    fs::create_directories(folder_, ec);
    if (ec) return fail("cannot create folder " + folder_.string() + ": " + ec.message());

    // In the same folder because a rename replaces a file atomically only within one file system.
    const fs::path temp = folder_ / (std::string(kFileName) + std::string(kTempMarker) + std::to_string(::getpid()));
    // Mode 0600 limits the file to its owner, and O_CLOEXEC keeps the descriptor out of spawned
    // programs.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return fail("cannot create " + temp.string() + ": " + ErrnoText());
    // The flush comes before the rename; otherwise a crash could leave the final name on
    // incomplete content.
    const bool written = WriteAll(fd, text) && ::fsync(fd) == 0;
    // Taken now because close may overwrite errno.
    const std::string writeError = written ? "" : ErrnoText();
    // close stands first in the condition so that the descriptor is released even when writing
    // failed.
    if (::close(fd) != 0 || !written) {
        fs::remove(temp, ec);
        return fail("writing " + temp.string() + ": " + (written ? ErrnoText() : writeError));
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        // Saved before remove, which may change errno.
        const std::string renameError = ErrnoText();
        fs::remove(temp, ec);
        return fail("renaming " + temp.string() + ": " + renameError);
    }
    // Make the rename itself durable.
    const int dirFd = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Failure here does not fail the save, since the new file is already in place.
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    // Reached only on success, so a failed save leaves the flag set and can be retried.
    dirty_ = false;
    application_host::DataFolderWritten();  // the browser copies the folder to IndexedDB
    return true;
}

// Returned by reference so that Open, Close and Current can replace or clear the one store.
std::unique_ptr<PrefsStore>& Prefs::Slot() {
    static std::unique_ptr<PrefsStore> store;
    return store;
}

// The new store is loaded before the assignment destroys the old one. References obtained earlier
// from Current are invalid afterwards.
void Prefs::Open(const fs::path& folder) { Slot() = std::make_unique<PrefsStore>(folder); }

void Prefs::Close() { Slot().reset(); }

PrefsStore& Prefs::Current() {
    auto& store = Slot();
    // The default path, whose folder is created when read, is asked for only when no store is
    // open.
    if (!store) store = std::make_unique<PrefsStore>(Application::persistentDataPath());
    return *store;
}
