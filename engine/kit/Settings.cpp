/*
 * Converts typed values to text and back, and keeps that text in the preferences under prefixed
 * keys. Setting<T> picks the FormatValue and ParseValue overloads by type, then goes through
 * WriteText and ReadText. The parsers for numbers and bools leave the output untouched on failure,
 * and writes and deletes save immediately.
 */
#include "engine/kit/Settings.h"

#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include "engine/services/Prefs.h"

namespace SettingsStore {

std::string KeyFor(std::string_view name) { return std::string(KeyPrefix) + std::string(name); }

std::string FormatValue(int value) { return std::to_string(value); }
// Nine significant digits are enough to tell any two 32-bit floats apart, so parsing restores the
// same value.
std::string FormatValue(float value) { return fmt::format("{:.9g}", value); }
std::string FormatValue(bool value) { return value ? "true" : "false"; }
std::string FormatValue(const std::string& value) { return value; }

bool ParseValue(std::string_view text, int& out) {
    int value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be consumed: "12" parses, while "12abc", " 12" and an empty text fail.
    if (error != std::errc{} || end != text.data() + text.size()) return false;
    out = value;
    return true;
}

bool ParseValue(std::string_view text, float& out) {
    float value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars accepts "inf" and "nan", so non-finite results are rejected separately.
    if (error != std::errc{} || end != text.data() + text.size() || !std::isfinite(value)) return false;
    out = value;
    return true;
}

bool ParseValue(std::string_view text, bool& out) {
    if (text == "true") return out = true, true;
    if (text == "false") return out = false, true;
    return false;
}

// Never fails, so a stored empty string is returned as it is and does not fall back to the
// default.
bool ParseValue(std::string_view text, std::string& out) {
    out = std::string(text);
    return true;
}

std::optional<std::string> ReadText(std::string_view name) {
    const PrefsStore::Value* value = Prefs::Current().Find(KeyFor(name));
    if (value == nullptr) return std::nullopt;
    // A number where the text belongs (a hand-edited or older file) is read as the number it is.
    if (const auto* number = std::get_if<std::int32_t>(value)) return std::to_string(*number);
    return std::get<std::string>(*value);
}

bool WriteText(std::string_view name, std::string_view text) {
    Prefs::SetString(KeyFor(name), text);
    return Prefs::Save();
}

bool Has(std::string_view name) { return Prefs::HasKey(KeyFor(name)); }

void Delete(std::string_view name) {
    Prefs::DeleteKey(KeyFor(name));
    Prefs::Save();
}

}  // namespace SettingsStore
