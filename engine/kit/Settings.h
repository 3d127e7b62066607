#pragma once

#include <optional>
#include <string>
#include <string_view>

// Named typed settings persisted in the preferences (engine/services/Prefs.h) as text under
// "settings_" + name. Text forms: int as decimal ("12"), float with enough digits to read back
// exactly ("0.1" -> "0.100000001"), bool as "true" / "false", string as is. Every Set saves the
// preferences at once. A stored text that does not parse as the type reads as the default.
// Main thread only (Prefs is).
namespace SettingsStore {

inline constexpr std::string_view KeyPrefix = "settings_";
std::string KeyFor(std::string_view name);

std::string FormatValue(int value);
std::string FormatValue(float value);
std::string FormatValue(bool value);
std::string FormatValue(const std::string& value);
bool ParseValue(std::string_view text, int& out);
bool ParseValue(std::string_view text, float& out);
bool ParseValue(std::string_view text, bool& out);
bool ParseValue(std::string_view text, std::string& out);

// The stored text, or nullopt when the setting was never written. A number stored under the key
// reads as its decimal text.
std::optional<std::string> ReadText(std::string_view name);
// Stores and saves. False when saving failed (the value stays in memory, see PrefsStore::Save).
bool WriteText(std::string_view name, std::string_view text);
bool Has(std::string_view name);
void Delete(std::string_view name);

}  // namespace SettingsStore

// One setting: a name and a default. Cheap to copy; reads go to the preferences each time, so
// two Setting objects with the same name see the same value.
template <class T>
class Setting {
public:
    Setting(std::string name, T defaultValue) : name_(std::move(name)), default_(std::move(defaultValue)) {}

    const std::string& name() const { return name_; }
    const T& defaultValue() const { return default_; }

    T Get() const {
        std::optional<std::string> text = SettingsStore::ReadText(name_);
        T value = default_;
        if (text && SettingsStore::ParseValue(*text, value)) return value;
        return default_;
    }
    bool Set(const T& value) const { return SettingsStore::WriteText(name_, SettingsStore::FormatValue(value)); }
    // Back to the default by forgetting the stored value.
    void Reset() const { SettingsStore::Delete(name_); }

private:
    std::string name_;
    T default_;
};

// The settings the game-template kit itself defines.
namespace KitSettings {
// 1-based number of the level to play next.
inline Setting<int> CurrentLevel() { return {"current level", 1}; }
// Device vibration on/off (Vibration::Vibrate honours it).
inline Setting<bool> VibrationEnabled() { return {"vibration", true}; }
// Sound effects on/off (SoundPlayer::Play honours it).
inline Setting<bool> SoundEnabled() { return {"sound", true}; }
}  // namespace KitSettings
