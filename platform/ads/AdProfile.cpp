/*
 * Turns a JSON profile into layers of checked overrides and merges them, on request, into the
 * behaviour of one ad unit. Parsing and resolving share the same field code: Parse applies each
 * block to a throwaway AdUnitBehaviour and keeps the JSON of the accepted fields, and Resolve
 * replays those kept fields over the built-in values of a format. A field that a layer does not
 * mention therefore leaves the value of the layer before it. A bad field becomes a problem entry
 * with its path and does not stop the reading of its neighbours. The layers are filled and sorted
 * completely before a profile takes them as shared const data, and later reads change nothing.
 */
#include "platform/ads/AdProfile.h"
#include "engine/core/LocalFile.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <sstream>

#include <spdlog/spdlog.h>
#include <nlohmann/json.hpp>

namespace SandboxAds {

using Json = nlohmann::ordered_json;

// Overlays stay JSON instead of AdUnitBehaviour because a struct could not tell a field that was
// left out from one set to its default value, and the field-by-field merge depends on that
// difference.
struct AdProfile::Layers {
    struct UnitOverlay {
        std::string pattern;
        bool glob = false;
        // Rank among patterns: characters other than '*' and '?'.
        std::size_t literalChars = 0;
        std::size_t order = 0;
        Json overlay;
    };
    Json defaults = Json::object();
    // Indexed by the numeric value of AdFormat; a format added to the enum needs a further element
    // here.
    std::array<Json, 5> formats{Json::object(), Json::object(), Json::object(), Json::object(), Json::object()};
    std::vector<UnitOverlay> units;  // applied in this order
    std::vector<InitAdapterSpec> init;
    // Empty when the profile has no valid "slow_first_call" block.
    std::optional<ValueRange> slowFirstInit;
    std::optional<std::uint64_t> seed;
    std::string deviceId = "SIMULATOR";
};

namespace {

// Collects the problems of one file, each prefixed with the file name and the JSON path.
class Problems {
public:
    // A null `out` makes Add do nothing; Resolve uses that, since Parse has already reported the
    // same fields. The vector is not owned and must outlive this object.
    Problems(std::string_view source, std::vector<std::string>* out) : source_(source), out_(out) {}
    void Add(const std::string& path, const std::string& text) const {
        if (out_) out_->push_back(source_ + ": " + path + ": " + text);
    }
    [[nodiscard]] bool Active() const { return out_ != nullptr; }

private:
    std::string source_;
    std::vector<std::string>* out_;
};

// Text of a value for a message. A dump longer than 60 bytes is cut to 57 plus three dots, which
// keeps one large array or object from flooding the problem list.
std::string Shown(const Json& value) {
    std::string text = value.dump();
    if (text.size() > 60) text = text.substr(0, 57) + "...";
    return text;
}

// Both bounds are inclusive. `out` is written only on success, which lets callers pass a live
// field directly and keep its old value when the input is bad.
bool ReadNumber(const Json& value, double lowest, double highest, double& out) {
    if (!value.is_number()) return false;
    const double v = value.get<double>();
    // Written as a negation to refuse NaN as well: both comparisons are false for it.
    if (!(v >= lowest && v <= highest)) return false;
    out = v;
    return true;
}

// A single non-negative number, or [min, max] with 0 <= min <= max.
bool ReadRange(const Json& value, ValueRange& out) {
    // Both ends are read into locals first; a pair with a good first and a bad second number must
    // not leave `out` half changed.
    double lo = 0.0;
    double hi = 0.0;
    if (value.is_number()) {
        if (!ReadNumber(value, 0.0, 1e12, lo)) return false;
        // A plain 300 becomes {300, 300}.
        out = {lo, lo};
        return true;
    }
    if (!value.is_array() || value.size() != 2) return false;
    if (!ReadNumber(value[0], 0.0, 1e12, lo) || !ReadNumber(value[1], 0.0, 1e12, hi) || lo > hi) return false;
    out = {lo, hi};
    return true;
}

// Keys starting with an underscore serve as notes in the profile: they are skipped without an
// unknown-key report.
bool Ignored(const std::string& key) { return !key.empty() && key.front() == '_'; }

// Applies the valid fields of one object and copies them to `kept`; reports the others.
template <typename Field>
void ApplyFields(const Json& object, const std::string& path, const Problems& problems, Json* kept, Field field) {
    // A block of the wrong type is dropped as a whole: the target and `kept` stay as they were,
    // and one problem names the block.
    if (!object.is_object()) {
        problems.Add(path, "must be an object (got " + Shown(object) + ")");
        return;
    }
    for (const auto& [key, value] : object.items()) {
        if (Ignored(key)) continue;
        std::string why;
        // The callback writes to the target itself; a result of -1 must mean that it left the
        // target field untouched.
        const auto outcome = field(key, value, why);
        if (outcome == 0) {
            problems.Add(path + "." + key, "unknown key (check the spelling)");
        } else if (outcome < 0) {
            problems.Add(path + "." + key, why + " (got " + Shown(value) + ")");
        } else if (outcome == 1 && kept) {
            (*kept)[key] = value;
        }
    }
}

constexpr const char* kRate = "must be a number from 0 to 1";
constexpr const char* kRange = "must be a number >= 0 or a pair [min, max] with 0 <= min <= max";

// 1 applied (copy the value), 2 applied (already copied), 0 unknown key, -1 bad value (why says
// what is expected).
int RateField(const Json& value, double& out, std::string& why) {
    if (ReadNumber(value, 0.0, 1.0, out)) return 1;
    why = kRate;
    return -1;
}
int RangeField(const Json& value, ValueRange& out, std::string& why) {
    if (ReadRange(value, out)) return 1;
    why = kRange;
    return -1;
}

// Only the keys present are written. If "defaults" sets click to 0.2 and an ad unit sets
// watch_to_end to 0.5, the resolved viewer has both values.
void ApplyViewer(ViewerBehaviour& viewer, const Json& object, const std::string& path, const Problems& problems,
                 Json* kept) {
    ApplyFields(object, path, problems, kept, [&](const std::string& key, const Json& value, std::string& why) {
        if (key == "watch_to_end") return RateField(value, viewer.watchToEnd, why);
        if (key == "click") return RateField(value, viewer.click, why);
        if (key == "skip_after_s") return RangeField(value, viewer.skipAfterSeconds, why);
        if (key == "click_after_s") return RangeField(value, viewer.clickAfterSeconds, why);
        if (key == "close_delay_ms") return RangeField(value, viewer.closeDelayMs, why);
        return 0;
    });
}

// Merges like ApplyViewer. Each key is a probability, checked by RateField to lie from 0 to 1.
void ApplyFailures(FailureInjection& failures, const Json& object, const std::string& path, const Problems& problems,
                   Json* kept) {
    ApplyFields(object, path, problems, kept, [&](const std::string& key, const Json& value, std::string& why) {
        if (key == "show_failure_rate") return RateField(value, failures.showFailureRate, why);
        if (key == "duplicate_event_rate") return RateField(value, failures.duplicateEventRate, why);
        if (key == "never_close_rate") return RateField(value, failures.neverCloseRate, why);
        if (key == "foreign_thread_rate") return RateField(value, failures.foreignThreadRate, why);
        if (key == "after_close_rate") return RateField(value, failures.afterCloseRate, why);
        return 0;
    });
}

// All or nothing: one bad entry refuses the array. A valid array replaces the earlier list and is
// not added to it, so an ad unit that lists one error no longer produces the built-in NoFill error
// unless it repeats it.
int ErrorsField(const Json& value, std::vector<AdError>& out, std::string& why) {
    // Set before the checks because each failure below returns the same text; ApplyFields reads it
    // only after a negative result.
    why = "must be a non-empty array of {\"code\": integer, \"message\": text, \"domain\": text}";
    if (!value.is_array() || value.empty()) return -1;
    std::vector<AdError> errors;
    for (const Json& entry : value) {
        if (!entry.is_object() || !entry.contains("code") || !entry["code"].is_number_integer() ||
            !entry.contains("message") || !entry["message"].is_string() || entry["message"].get<std::string>().empty())
            return -1;
        // The domain is optional, but when present it must be text; a number there refuses the
        // whole array.
        std::string domain = kSandboxErrorDomain;
        if (entry.contains("domain")) {
            if (!entry["domain"].is_string()) return -1;
            domain = entry["domain"].get<std::string>();
        }
        errors.emplace_back(entry["code"].get<int>(), entry["message"].get<std::string>(), domain);
    }
    out = std::move(errors);
    return 1;
}

// Replaces the whole mix, as ErrorsField does with its list. {"A": 3, "B": 0} is accepted with a
// total of 3, while {"A": 0} is refused.
int AdaptersField(const Json& value, std::vector<AdapterWeight>& out, std::string& why) {
    why = "must be an object of adapter class name -> weight >= 0, with at least one weight above 0";
    if (!value.is_object() || value.empty()) return -1;
    std::vector<AdapterWeight> adapters;
    double total = 0.0;
    for (const auto& [name, weight] : value.items()) {
        double w = 0.0;
        if (name.empty() || !ReadNumber(weight, 0.0, 1e9, w)) return -1;
        adapters.push_back({name, w});
        total += w;
    }
    // Weights are relative and need not add up to 1, but a mix whose weights are all zero would
    // leave a weighted choice nothing to pick.
    if (total <= 0.0) return -1;
    out = std::move(adapters);
    return 1;
}

// Serves two callers. Parse passes a scratch behaviour and a `kept` object to check fields and
// collect the good ones; Resolve passes the real behaviour and a null `kept` to apply them. A new
// profile key added here is thereby both validated and resolved.
void ApplyBehaviour(AdUnitBehaviour& b, const Json& object, const std::string& path, const Problems& problems,
                    Json* kept) {
    ApplyFields(object, path, problems, kept, [&](const std::string& key, const Json& value, std::string& why) {
        if (key == "fill_rate") return RateField(value, b.fillRate, why);
        if (key == "latency_ms") return RangeField(value, b.latencyMs, why);
        if (key == "ecpm") return RangeField(value, b.ecpm, why);
        if (key == "errors") return ErrorsField(value, b.errors, why);
        if (key == "adapters") return AdaptersField(value, b.adapters, why);
        if (key == "duration_s") {
            if (ReadNumber(value, 0.0, 3600.0, b.durationSeconds)) return 1;
            why = "must be a number of seconds from 0 to 3600";
            return -1;
        }
        if (key == "precision") {
            // A value that is not text takes the same path as an unknown name, and
            // get<std::string> is called only after the type check because it throws on other
            // types.
            const auto precision = value.is_string() ? ParsePrecision(value.get<std::string>()) : std::nullopt;
            if (precision) {
                b.precision = *precision;
                return 1;
            }
            why = "must be one of \"Unknown\", \"Estimated\", \"PublisherProvided\", \"Precise\"";
            return -1;
        }
        if (key == "currency") {
            if (value.is_string() && value.get<std::string>().size() == 3) {
                b.currency = value.get<std::string>();
                return 1;
            }
            why = "must be a three-letter currency code";
            return -1;
        }
        if (key == "reward") {
            why = "must be {\"type\": text, \"amount\": number >= 0}";
            if (!value.is_object()) return -1;
            // Starts from the current reward, so {"amount": 5} keeps the type from an earlier
            // layer. Working on a copy matters for {"type": "gems", "amount": -1}: the type is
            // already assigned when the amount fails, and b.reward must keep its old type.
            Reward reward = b.reward;
            for (const auto& [rk, rv] : value.items()) {
                if (Ignored(rk)) continue;
                // ReadNumber stores the amount as a side effect of this test, which is why only
                // the type is assigned below.
                const bool valid = (rk == "type" && rv.is_string()) ||
                                   (rk == "amount" && ReadNumber(rv, 0.0, 1e12, reward.amount));
                if (!valid) return -1;
                if (rk == "type") reward.type = rv.get<std::string>();
            }
            b.reward = reward;
            return 1;
        }
        if (key == "viewer" || key == "failures") {
            // Sub-objects merge field by field; their own problems are reported with their paths.
            Json subKept = Json::object();
            // The sub-object gets its own `kept` object only while collecting; it receives the
            // valid fields alone, whereas copying `value` whole would carry the bad ones into the
            // overlay.
            if (key == "viewer") ApplyViewer(b.viewer, value, path + "." + key, problems, kept ? &subKept : nullptr);
            else ApplyFailures(b.failures, value, path + "." + key, problems, kept ? &subKept : nullptr);
            // A sub-object without a single valid field leaves no trace in the overlay.
            if (kept && !subKept.empty()) (*kept)[key] = subKept;
            return 2;  // handled here: nothing more to copy
        }
        return 0;
    });
}

// The base that Resolve builds on. Fields not set here, such as the fill rate of 0.9, come from
// the member initialisers of AdUnitBehaviour.
AdUnitBehaviour BuiltInBehaviour(AdFormat format) {
    AdUnitBehaviour b;
    b.errors = {AdError(AdErrorCode::NoFill, "No fill.")};
    // The weights add up to 10, which gives the direct adapter 60 percent of the mix and the other
    // two 20 percent each.
    b.adapters = {{AdProfile::kDirectAdapterClassName, 6.0},
                  {AdProfile::kUnityAdapterClassName, 2.0},
                  {AdProfile::kFacebookAdapterClassName, 2.0}};
    // There is no default case: a format without its own case would keep the general ecpm, latency
    // and duration of AdUnitBehaviour.
    switch (format) {
        case AdFormat::Interstitial:
            b.ecpm = {2.0, 10.0};
            b.durationSeconds = 5.0;
            break;
        case AdFormat::Rewarded:
            b.ecpm = {8.0, 25.0};
            b.durationSeconds = 15.0;
            break;
        case AdFormat::RewardedInterstitial:
            b.ecpm = {5.0, 15.0};
            b.durationSeconds = 10.0;
            break;
        case AdFormat::Banner:
            b.ecpm = {0.1, 1.0};
            b.latencyMs = {300.0, 1500.0};
            // A banner has no countdown, so the general 5 seconds are cleared.
            b.durationSeconds = 0.0;
            break;
        case AdFormat::AppOpen:
            b.ecpm = {2.0, 8.0};
            b.durationSeconds = 5.0;
            break;
    }
    return b;
}

// The main adapter must stay the first element: ParseInit takes front() when a profile leaves it
// out.
std::vector<InitAdapterSpec> BuiltInInitAdapters() {
    return {{AdProfile::kMainAdapterClassName, 1.0, {20.0, 200.0}, "Ready", "Initialization timed out."},
            {AdProfile::kUnityAdapterClassName, 1.0, {50.0, 400.0}, "Ready", "Adapter timed out."},
            {AdProfile::kFacebookAdapterClassName, 1.0, {50.0, 400.0}, "Ready", "Adapter timed out."}};
}

// Expects layers.init to hold the built-in adapters already. Without a usable "adapters" array
// they stay, with at most their latency changed; with one, the new list replaces them. The keys
// are looked up by name, so their order in the file does not matter.
void ParseInit(AdProfile::Layers& layers, const Json& object, const Problems& problems) {
    if (!object.is_object()) {
        problems.Add("init", "must be an object (got " + Shown(object) + ")");
        return;
    }
    ValueRange latency{20.0, 200.0};
    // Remembers whether the block gave a valid latency. Without this flag, the 20 to 200 fallback
    // above would overwrite the built-in 50 to 400 of the mediation adapters.
    bool latencySet = false;
    if (object.contains("latency_ms")) {
        latencySet = ReadRange(object["latency_ms"], latency);
        if (!latencySet) problems.Add("init.latency_ms", std::string(kRange));
    }
    for (const auto& [key, value] : object.items())
        if (!Ignored(key) && key != "latency_ms" && key != "adapters" && key != "slow_first_call")
            problems.Add("init." + key, "unknown key");
    if (object.contains("slow_first_call")) {
        const Json& slow = object["slow_first_call"];
        ValueRange range;
        // The size test refuses any extra key beside "latency_ms", even one with a leading
        // underscore.
        if (slow.is_object() && slow.contains("latency_ms") && ReadRange(slow["latency_ms"], range) &&
            slow.size() == 1) {
            layers.slowFirstInit = range;
        } else {
            problems.Add("init.slow_first_call", "must be {\"latency_ms\": range} (got " + Shown(slow) + ")");
        }
    }
    // Has a lasting effect only when no valid adapter array follows, since that array replaces
    // this list.
    if (latencySet)
        for (auto& spec : layers.init) spec.latencyMs = latency;
    if (!object.contains("adapters")) return;
    const Json& adapters = object["adapters"];
    if (!adapters.is_array()) {
        problems.Add("init.adapters", "must be an array of adapter objects");
        return;
    }
    std::vector<InitAdapterSpec> specs;
    for (std::size_t i = 0; i < adapters.size(); ++i) {
        const std::string path = "init.adapters[" + std::to_string(i) + "]";
        const Json& entry = adapters[i];
        if (!entry.is_object() || !entry.contains("class_name") || !entry["class_name"].is_string() ||
            entry["class_name"].get<std::string>().empty()) {
            problems.Add(path, "needs a non-empty \"class_name\"; entry left out");
            continue;
        }
        InitAdapterSpec spec;
        spec.className = entry["class_name"].get<std::string>();
        // The latency of the block is the starting value; an entry's own "latency_ms" overrides it
        // in the loop below.
        spec.latencyMs = latency;
        for (const auto& [key, value] : entry.items()) {
            if (Ignored(key) || key == "class_name") continue;
            std::string why;
            // Stays 0 for a key that none of the branches knows, which is then reported as
            // unknown.
            int outcome = 0;
            if (key == "ready_rate") outcome = RateField(value, spec.readyRate, why);
            else if (key == "latency_ms") outcome = RangeField(value, spec.latencyMs, why);
            else if (key == "description" || key == "not_ready_description") {
                outcome = value.is_string() ? 1 : -1;
                why = "must be text";
                if (outcome > 0)
                    (key == "description" ? spec.description : spec.notReadyDescription) = value.get<std::string>();
            }
            if (outcome == 0) problems.Add(path + "." + key, "unknown key");
            else if (outcome < 0) problems.Add(path + "." + key, why + " (got " + Shown(value) + ")");
        }
        // A bad field does not cost the entry: it keeps the default for that field and joins the
        // list. Only a missing or empty class name drops an entry.
        specs.push_back(std::move(spec));
    }
    // The network's own adapter always reports, first, so the app can tell whether the SDK started.
    const auto main = std::find_if(specs.begin(), specs.end(), [](const InitAdapterSpec& s) {
        return s.className == AdProfile::kMainAdapterClassName;
    });
    // Also the case of an empty array, or of one whose entries were all dropped: the report then
    // consists of the main adapter alone.
    if (main == specs.end()) {
        InitAdapterSpec spec = BuiltInInitAdapters().front();
        spec.latencyMs = latency;
        specs.insert(specs.begin(), spec);
    } else if (main != specs.begin()) {
        // Moves the main adapter to the front and keeps the order of the others: A, B, main, C
        // becomes main, A, B, C.
        std::rotate(specs.begin(), main, main + 1);
    }
    layers.init = std::move(specs);
}

// Measures how specific a pattern is: "rewarded_*" counts 9 and "*" counts 0.
std::size_t LiteralChars(const std::string& pattern) {
    return static_cast<std::size_t>(
        std::count_if(pattern.begin(), pattern.end(), [](char c) { return c != '*' && c != '?'; }));
}

}  // namespace

// Gives a new profile its layers at once, because Resolve and the accessors dereference layers_
// without a test. ProfileLoadResult runs this constructor too, which is how the early returns of
// Parse and LoadFile deliver the built-in defaults.
AdProfile::AdProfile() {
    auto layers = std::make_shared<Layers>();
    layers->init = BuiltInInitAdapters();
    layers_ = std::move(layers);
}

// Does not let a JSON syntax error escape as an exception: it becomes a problem entry. Each
// top-level key is handled on its own, so a broken "formats" block leaves "ad_units" in force.
ProfileLoadResult AdProfile::Parse(std::string_view jsonText, std::string_view sourceName) {
    ProfileLoadResult result;
    const Problems problems(sourceName, &result.problems);
    Json root;
    try {
        root = Json::parse(jsonText);
    } catch (const nlohmann::json::exception& e) {  // parse_error, or out_of_range for a number too big for a double
        problems.Add("(file)", std::string("not valid JSON, built-in defaults used: ") + e.what());
        return result;
    }
    if (!root.is_object()) {
        problems.Add("(file)", "the top level must be an object, built-in defaults used");
        return result;
    }

    // Filled in a separate object that is still mutable; the profile sees it only after the sort
    // at the end.
    auto layers = std::make_shared<Layers>();
    layers->init = BuiltInInitAdapters();
    for (const auto& [key, value] : root.items()) {
        if (Ignored(key)) continue;
        if (key == "seed") {
            // The JSON library stores a non-negative integer literal as unsigned, so 7 passes
            // while -7 and 7.0 are refused.
            if (value.is_number_unsigned()) layers->seed = value.get<std::uint64_t>();
            else problems.Add("seed", "must be an integer >= 0 (got " + Shown(value) + ")");
        } else if (key == "device_id") {
            if (value.is_string()) layers->deviceId = value.get<std::string>();
            else problems.Add("device_id", "must be text (got " + Shown(value) + ")");
        } else if (key == "init") {
            ParseInit(*layers, value, problems);
        } else if (key == "defaults") {
            // Needed only because the field code writes somewhere; its values are discarded and
            // the accepted JSON goes into the layer.
            AdUnitBehaviour scratch;
            ApplyBehaviour(scratch, value, "defaults", problems, &layers->defaults);
        } else if (key == "formats") {
            if (!value.is_object()) {
                problems.Add("formats", "must be an object keyed by format");
                continue;
            }
            for (const auto& [formatKey, overlay] : value.items()) {
                if (Ignored(formatKey)) continue;
                const auto format = ParseAdFormatKey(formatKey);
                if (!format) {
                    problems.Add(
                        "formats." + formatKey,
                        "unknown format (use interstitial, rewarded, rewarded_interstitial, banner, app_open)");
                    continue;
                }
                // A fresh scratch for each block keeps one block's values out of the checks of the
                // next.
                AdUnitBehaviour scratch;
                ApplyBehaviour(scratch, overlay, "formats." + formatKey, problems,
                               &layers->formats[static_cast<std::size_t>(*format)]);
            }
        } else if (key == "ad_units") {
            if (!value.is_object()) {
                problems.Add("ad_units", "must be an object keyed by ad unit id or pattern");
                continue;
            }
            for (const auto& [pattern, overlay] : value.items()) {
                if (Ignored(pattern)) continue;
                Layers::UnitOverlay unit;
                unit.pattern = pattern;
                // An id without '*' or '?' is compared for equality in Resolve and sorts behind
                // all patterns.
                unit.glob = pattern.find_first_of("*?") != std::string::npos;
                unit.literalChars = LiteralChars(pattern);
                unit.order = layers->units.size();
                unit.overlay = Json::object();
                AdUnitBehaviour scratch;
                ApplyBehaviour(scratch, overlay, "ad_units." + pattern, problems, &unit.overlay);
                // Stored even if its fields were all refused; the empty overlay then changes
                // nothing when it matches.
                layers->units.push_back(std::move(unit));
            }
        } else {
            problems.Add(key, "unknown key (expected seed, device_id, init, defaults, formats, ad_units)");
        }
    }
    // Puts the entries into the order in which Resolve applies them, the strongest last. The file
    // order "ab?", "abc", "*", "a*" becomes "*", "a*", "ab?", "abc", with literal counts 0, 1 and
    // 2 before the exact id. The sort must be stable, because patterns with equal counts compare
    // as equal and their file order decides.
    std::stable_sort(layers->units.begin(), layers->units.end(), [](const auto& a, const auto& b) {
        if (a.glob != b.glob) return a.glob;  // patterns before exact ids
        // Two exact ids always compare as equal here; their literal counts play no part.
        return a.glob && a.literalChars < b.literalChars;
    });
    result.profile.layers_ = std::move(layers);
    return result;
}

// A failed read never reaches Parse, so the problem text is put together here with the same
// leading source name. Passing the path as the source name makes the parse problems start with it
// too.
ProfileLoadResult AdProfile::LoadFile(const std::filesystem::path& path) {
    const LocalFile::ReadResult text = LocalFile::Read(path, LocalFile::kSmallFileLimit);
    if (!text.ok()) {
        ProfileLoadResult result;
        result.problems.push_back(path.string() + ": cannot be read (" + text.error + "), built-in defaults used");
        return result;
    }
    return Parse(text.bytes, path.string());
}

// Returns a usable profile in every case; the caller learns about problems only through the log.
AdProfile AdProfile::LoadFileOrDefaults(const std::filesystem::path& path) {
    ProfileLoadResult result = LoadFile(path);
    for (const std::string& problem : result.problems) spdlog::warn("[ads] sandbox profile: {}", problem);
    return std::move(result.profile);
}

// Computes the behaviour anew on each call and returns it by value. With a fill_rate of 0.5 in
// "defaults", 0.8 under "*" and 0.2 under the exact id "x", the rate for "x" goes from 0.9 through
// 0.5 and 0.8 to 0.2, while "y" ends at 0.8.
AdUnitBehaviour AdProfile::Resolve(AdFormat format, std::string_view adUnitId) const {
    AdUnitBehaviour b = BuiltInBehaviour(format);
    const Problems none("", nullptr);
    ApplyBehaviour(b, layers_->defaults, "", none, nullptr);
    ApplyBehaviour(b, layers_->formats[static_cast<std::size_t>(format)], "", none, nullptr);
    // Does not stop at the first match: each matching entry is applied, and a later one overrides
    // only the fields it names.
    for (const auto& unit : layers_->units) {
        const bool match = unit.glob ? GlobMatch(unit.pattern, adUnitId) : unit.pattern == adUnitId;
        if (match) ApplyBehaviour(b, unit.overlay, "", none, nullptr);
    }
    return b;
}

// The reference points into the shared layers and stays valid while a profile holding them exists;
// DeviceId follows the same rule.
const std::vector<InitAdapterSpec>& AdProfile::InitAdapters() const { return layers_->init; }
std::optional<ValueRange> AdProfile::SlowFirstInit() const { return layers_->slowFirstInit; }
std::optional<std::uint64_t> AdProfile::Seed() const { return layers_->seed; }
const std::string& AdProfile::DeviceId() const { return layers_->deviceId; }

// Walks both strings once and, on a mismatch, returns to the latest '*' only, so it needs no
// recursion. For "*ab" and "aab", the star first takes nothing, 'b' fails against the second 'a',
// the star then takes one character, and the remaining "ab" matches.
bool AdProfile::GlobMatch(std::string_view pattern, std::string_view text) {
    std::size_t p = 0;
    std::size_t t = 0;
    // npos means that no star has been met yet, in which case a mismatch is final.
    std::size_t starP = std::string_view::npos;
    std::size_t starT = 0;
    while (t < text.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
            ++p;
            ++t;
        } else if (p < pattern.size() && pattern[p] == '*') {
            // The star takes no characters at first; its place and the text position are saved for
            // a retry.
            starP = p++;
            starT = t;
        } else if (starP != std::string_view::npos) {
            // Retry: the saved star takes one more character, and matching resumes right behind it
            // in the pattern.
            p = starP + 1;
            t = ++starT;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // With the text used up, the pattern must be used up too, apart from trailing stars: "ab*"
    // matches "ab", but "ab?" does not, as '?' needs a character.
    return p == pattern.size();
}

}  // namespace SandboxAds
