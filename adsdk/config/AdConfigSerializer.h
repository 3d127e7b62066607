#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "adsdk/config/AdConfig.h"

namespace VelomarkAds {

// One finding about a configuration document: the dotted key ("banner_ctrl.exe",
// "admob_position_mediation_full_ids.idPosition.ids[1]") and what is wrong there.
struct ConfigProblem {
    std::string key;
    std::string message;
};

struct StoredFormResult {
    std::optional<AdConfig> config;       // set only when there is no problem
    std::vector<ConfigProblem> problems;  // why the document was refused
    std::vector<ConfigProblem> notes;     // harmless findings: keys the model does not know

    bool ok() const { return config.has_value(); }
};

// The stored form of AdConfig: one JSON object, members in declaration order under their keys,
// sections as nested objects, integers as numbers, missing strings and sections as null.
//
// Reading starts from a default AdConfig: absent keys keep the default, unknown keys are noted
// and ignored, a null section clears it. Any value of the wrong type (a string where an integer
// belongs, an integer that does not fit 32 bits, an integer with a fraction) refuses the whole
// document with one problem per bad key, so a damaged file never half-applies. Nothing here
// throws on bad input. Pure functions: safe from any thread.
class AdConfigSerializer {
public:
    static StoredFormResult Read(std::string_view text);
    // A configuration file is small; one above this is refused without being read.
    static constexpr std::size_t kMaxFileBytes = 4u << 20;
    // Refuses (one problem) a missing or unreadable file, one that is not a regular file (a FIFO
    // or device is never opened for a blocking read) and one above kMaxFileBytes.
    static StoredFormResult ReadFile(const std::filesystem::path& path);

    // Pretty-printed with `indent` spaces (negative: one line). Always valid UTF-8: malformed
    // bytes in texts are written as U+FFFD.
    static std::string Write(const AdConfig& config, int indent = 2);
    // Replaces `path` atomically (temporary file in the same folder, flushed, renamed), creating
    // the folder when needed. False with *error set on failure; the old file is then untouched.
    static bool WriteFile(const std::filesystem::path& path, const AdConfig& config, std::string* error = nullptr);
};

}  // namespace VelomarkAds
