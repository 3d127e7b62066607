#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

// The preference store: 32-bit integers and strings under string keys, kept in memory and
// written to one file, FOLDER/prefs.json (a JSON object, key -> number or string), only by
// Save(). Main thread only: no member is guarded, and nothing here may be called from another
// thread.
//
// Save() is atomic and durable: the new content goes to a temporary file in the same folder,
// which is flushed to disk, renamed over prefs.json, and the folder itself is flushed; a crash
// at any point leaves either the old file or the new one. A damaged file found on load is
// renamed aside (prefs.json.damaged-YYYYMMDD-HHMMSS, UTC), reported with Debug::LogError, and the store starts
// empty, so the next Save() does not destroy what might be recovered from it. A file that cannot
// be read at all (another owner, a FIFO or device in its place, above kMaxFileBytes) is set aside
// the same way. When setting aside fails, the file stays in place and Save() refuses to write
// over it (false, with the reason logged) for the life of the store.
class PrefsStore {
public:
    using Value = std::variant<std::int32_t, std::string>;
    static constexpr std::string_view kFileName = "prefs.json";
    static constexpr std::size_t kMaxFileBytes = 4u << 20;

    // Loads FOLDER/prefs.json if it exists. The folder is created by the first Save().
    explicit PrefsStore(std::filesystem::path folder);

    // A key holding a string reads as `defaultValue` through GetInt, and the other way round.
    std::int32_t GetInt(std::string_view key, std::int32_t defaultValue = 0) const;
    std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;
    // Setting replaces whatever kind of value the key held.
    void SetInt(std::string_view key, std::int32_t value);
    void SetString(std::string_view key, std::string_view value);
    bool HasKey(std::string_view key) const;
    void DeleteKey(std::string_view key);
    void DeleteAll();

    // Writes the file when anything changed since the last load or save. False (with a Debug::LogError
    // line) when writing failed; the values stay in memory and a later Save() tries again.
    bool Save();

    const std::filesystem::path& folder() const { return folder_; }
    std::filesystem::path filePath() const { return folder_ / kFileName; }
    bool dirty() const { return dirty_; }
    // The stored value under `key` as it is (number or text); null when there is none.
    const Value* Find(std::string_view key) const;

private:
    void Load();
    void KeepDamagedFile(const std::string& why);

    std::filesystem::path folder_;
    std::map<std::string, Value, std::less<>> values_;
    bool dirty_ = false;
    std::string saveRefusal_;  // non-empty: why Save() must not write the file
};

// The engine-wide store, PlayerPrefs style: static calls on the store that Open() chose.
// Without an Open() call the first use opens Application::persistentDataPath(). Main thread only.
class Prefs {
public:
    // Points the facade at FOLDER/prefs.json, loading it. Unsaved changes of the previous store
    // are dropped (call Save() first if they matter).
    static void Open(const std::filesystem::path& folder);
    // Forgets the current store without saving (tests); the next call opens the default folder.
    static void Close();
    static PrefsStore& Current();

    static std::int32_t GetInt(std::string_view key, std::int32_t defaultValue = 0) {
        return Current().GetInt(key, defaultValue);
    }
    static std::string GetString(std::string_view key, std::string_view defaultValue = {}) {
        return Current().GetString(key, defaultValue);
    }
    static void SetInt(std::string_view key, std::int32_t value) { Current().SetInt(key, value); }
    static void SetString(std::string_view key, std::string_view value) { Current().SetString(key, value); }
    static bool HasKey(std::string_view key) { return Current().HasKey(key); }
    static void DeleteKey(std::string_view key) { Current().DeleteKey(key); }
    static void DeleteAll() { Current().DeleteAll(); }
    static bool Save() { return Current().Save(); }

private:
    static std::unique_ptr<PrefsStore>& Slot();
};
