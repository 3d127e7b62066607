/*
 * Turns JSON assets into the game's content structs and writes a level database back to JSON. Load
 * functions read a file and pass its text to the matching Parse function, which checks fields
 * through Reader and records problems in the caller's ContentReport. A bad settings field keeps
 * its default, while a bad list entry, such as an item, template, camera row, border or preset, is
 * dropped whole. LoadGameContent runs all the loads, with the item database before the levels,
 * because level items are checked against their templates.
 */
#include "game/levels/ContentLoader.h"

#include <cmath>
#include <fstream>
#include <optional>
#include <sstream>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/core/LocalFile.h"
#include "game/levels/LevelLayout.h"
#include "game/levels/LevelRules.h"

using nlohmann::json;

// ---------------------------------------------------------------------------------------------
// Report

std::string ContentIssue::ToString() const {
    const char* kind = severity == Severity::Error ? "error" : "warning";
    // A problem of the whole file has no entry, and that part is then left out together with its
    // separator, as in "levels.json: error: not valid JSON; using defaults".
    if (entry.empty()) return fmt::format("{}: {}: {}", file, kind, message);
    return fmt::format("{}: {}: {}: {}", file, kind, entry, message);
}

void ContentReport::Error(std::string file, std::string entry, std::string message) {
    issues.push_back({ContentIssue::Severity::Error, std::move(file), std::move(entry), std::move(message)});
}

void ContentReport::Warning(std::string file, std::string entry, std::string message) {
    issues.push_back({ContentIssue::Severity::Warning, std::move(file), std::move(entry), std::move(message)});
}

bool ContentReport::HasErrors() const { return ErrorCount() > 0; }

int ContentReport::ErrorCount() const {
    int n = 0;
    // The comparison adds 1 for an error and 0 for a warning, so a report that holds only warnings
    // has no errors.
    for (const ContentIssue& issue : issues) n += issue.severity == ContentIssue::Severity::Error;
    return n;
}

std::string ContentReport::ToString() const {
    std::string out;
    for (const ContentIssue& issue : issues) out += issue.ToString() + "\n";
    return out;
}

namespace {

// ---------------------------------------------------------------------------------------------
// Reading helpers. Each Read* either stores a valid value into `out` or reports why not and
// leaves `out` as it was (the default), so one bad field never costs the rest of the file.

// Content files are at most a few MB (48 levels take 300 KB); one far above is no content file.
constexpr std::size_t kMaxContentFileBytes = 64u << 20;

// Returns the bytes of the file, or nullopt after reporting one error under an empty entry. The
// limit handed to the read is 64 shifted left by 20 bits, which is 64 MiB.
std::optional<std::string> ReadFile(const std::filesystem::path& file, ContentReport& report) {
    LocalFile::ReadResult text = LocalFile::Read(file, kMaxContentFileBytes);
    if (!text.ok()) {
        report.Error(file.string(), "", "cannot read the file (" + text.error + "); using defaults");
        return std::nullopt;
    }
    return std::move(text.bytes);
}

std::optional<json> ParseJson(std::string_view text, const std::string& fileName, ContentReport& report) {
    // The false switches exceptions off, so malformed text comes back as a discarded value that
    // the next test catches. Comments in the text count as malformed too, which is why
    // WriteLevelsDatabase stores its header as an ordinary member named "//".
    json root = json::parse(text, nullptr, false);
    if (root.is_discarded()) {
        report.Error(fileName, "", "not valid JSON; using defaults");
        return std::nullopt;
    }
    // Valid JSON can also be a bare array or number. Refusing those here lets the parsers look up
    // members of the root without testing it again.
    if (!root.is_object()) {
        report.Error(fileName, "", "the top level must be an object; using defaults");
        return std::nullopt;
    }
    return root;
}

// Builds the path shown in messages: "sounds" and "soundCooldown" give "sounds.soundCooldown",
// while an empty entry, meaning the top level, gives the key alone without a leading dot.
std::string Join(const std::string& entry, const char* key) { return entry.empty() ? key : entry + "." + key; }

// Reads typed fields for one file, so callers pass only the path of the entry they are in. A typed
// read returns true only when it stored a value; false covers both an absent and an invalid field,
// so callers that must tell the two apart ask Member first. The report is held by reference and
// has to outlive the reader.
class Reader {
public:
    Reader(ContentReport& report, std::string file) : report_(report), file_(std::move(file)) {}

    const std::string& file() const { return file_; }
    void Error(const std::string& entry, std::string message) { report_.Error(file_, entry, std::move(message)); }
    void Warning(const std::string& entry, std::string message) { report_.Warning(file_, entry, std::move(message)); }

    // A present, non-null member, or nullptr (reported when `required`).
    const json* Member(const json& obj, const char* key, const std::string& entry, bool required = false) {
        auto found = obj.find(key);
        // A null value counts as absent, so "scale": null keeps the default just as leaving the
        // field out does. The pointer returned below points into the parsed document and is good
        // only while that document lives unchanged.
        if (found == obj.end() || found->is_null()) {
            if (required) Error(Join(entry, key), "missing");
            return nullptr;
        }
        return &*found;
    }

    bool Float(const json& obj, const char* key, float& out, const std::string& entry, float lo, float hi,
               bool required = false) {
        const json* v = Member(obj, key, entry, required);
        if (!v) return false;
        if (!v->is_number()) return Bad(Join(entry, key), "must be a number");
        // The range is tested on the double, before narrowing, so a number too large for a float
        // is refused instead of being converted.
        double d = v->get<double>();
        if (!std::isfinite(d) || d < lo || d > hi)
            return Bad(Join(entry, key), fmt::format("{} is out of range ({} .. {})", v->dump(), lo, hi));
        out = static_cast<float>(d);
        return true;
    }

    bool Int(const json& obj, const char* key, int& out, const std::string& entry, int lo, int hi) {
        const json* v = Member(obj, key, entry);
        if (!v) return false;
        // The test is on how the number is written: 4 is accepted, but 4.0 is parsed as floating
        // point and refused.
        if (!v->is_number_integer()) return Bad(Join(entry, key), "must be a whole number");
        // Read at 64 bits first, so 5000000000 is reported as out of range instead of being cut
        // down to an int that might pass.
        long long i = v->get<long long>();
        if (i < lo || i > hi) return Bad(Join(entry, key), fmt::format("{} is out of range ({} .. {})", i, lo, hi));
        out = static_cast<int>(i);
        return true;
    }

    bool Bool(const json& obj, const char* key, bool& out, const std::string& entry) {
        const json* v = Member(obj, key, entry);
        if (!v) return false;
        if (!v->is_boolean()) return Bad(Join(entry, key), "must be true or false");
        out = v->get<bool>();
        return true;
    }

    bool String(const json& obj, const char* key, std::string& out, const std::string& entry, bool required = false,
                bool allowEmpty = true) {
        const json* v = Member(obj, key, entry, required);
        if (!v) return false;
        if (!v->is_string()) return Bad(Join(entry, key), "must be a string");
        std::string s = v->get<std::string>();
        // Empty text is accepted unless the caller says otherwise. Template names do, since pools
        // are registered under them.
        if (!allowEmpty && s.empty()) return Bad(Join(entry, key), "must not be empty");
        out = std::move(s);
        return true;
    }

    // [x, y, z] of finite numbers within [lo, hi] each.
    bool Vec3(const json& v, Vector3& out, const std::string& entry, float lo = -1e4f, float hi = 1e4f) {
        if (!v.is_array() || v.size() != 3) return Bad(entry, "must be an array of three numbers");
        // The numbers are collected in a local array and copied out only after all three pass, so
        // [1, 2, "x"] leaves the default whole instead of half overwritten.
        float c[3];
        for (std::size_t i = 0; i < 3; ++i) {
            if (!v[i].is_number()) return Bad(entry, "must be an array of three numbers");
            double d = v[i].get<double>();
            if (!std::isfinite(d) || d < lo || d > hi)
                return Bad(entry, fmt::format("{} is out of range ({} .. {})", v.dump(), lo, hi));
            c[i] = static_cast<float>(d);
        }
        out = {c[0], c[1], c[2]};
        return true;
    }

    bool Vec3(const json& obj, const char* key, Vector3& out, const std::string& entry, bool required = false,
              float lo = -1e4f, float hi = 1e4f) {
        const json* v = Member(obj, key, entry, required);
        // An absent member stops at the first operand, with a report only if it was required. A
        // present one goes to the overload above, which reports faults under the joined path.
        return v && Vec3(*v, out, Join(entry, key), lo, hi);
    }

    bool Colour(const json& obj, const char* key, Color& out, const std::string& entry) {
        const json* v = Member(obj, key, entry);
        if (!v) return false;
        std::string where = Join(entry, key);
        if (v->is_string()) {
            std::string s = v->get<std::string>();
            // The digit search starts at index 1 to step over the '#'. Checking every character
            // here matters because std::stoi in the next step throws when it finds no digits and
            // stops silently at the first bad one.
            bool hex = (s.size() == 7 || s.size() == 9) && s[0] == '#' &&
                       s.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos;
            if (!hex) return Bad(where, "must be \"#RRGGBB\" or \"#RRGGBBAA\"");
            // Each pair of hex digits, 0 to 255, is scaled to 0 to 1. "#FF8000" gives 1.0, 128 /
            // 255 = about 0.502 and 0.0, and its alpha is 1 because the string has 7 characters,
            // not 9.
            auto channel = [&s](std::size_t at) { return std::stoi(s.substr(at, 2), nullptr, 16) / 255.0f; };
            out = {channel(1), channel(3), channel(5), s.size() == 9 ? channel(7) : 1.0f};
            return true;
        }
        if (v->is_array() && (v->size() == 3 || v->size() == 4)) {
            // Alpha starts at 1, so an array of three channels is opaque. Array channels are
            // stored as written, without the division by 255 used for hex text.
            float c[4] = {0, 0, 0, 1};
            for (std::size_t i = 0; i < v->size(); ++i) {
                if (!(*v)[i].is_number()) return Bad(where, "channels must be numbers");
                double d = (*v)[i].get<double>();
                // Emission may be HDR, hence up to 16.
                if (!std::isfinite(d) || d < 0.0 || d > 16.0) return Bad(where, "channels must be within 0 .. 16");
                c[i] = static_cast<float>(d);
            }
            out = {c[0], c[1], c[2], c[3]};
            return true;
        }
        return Bad(where, "must be a \"#RRGGBB\" string or an [r, g, b(, a)] array");
    }

    // An object member (nullptr when absent; reported when present but not an object).
    const json* Object(const json& obj, const char* key, const std::string& entry) {
        const json* v = Member(obj, key, entry);
        // An absent member and one of the wrong type both come back as nullptr, so callers need a
        // single test. Only the wrong type is reported here; a caller that cannot do without the
        // member has to report the absent one itself.
        if (v && !v->is_object()) {
            Bad(Join(entry, key), "must be an object; using defaults");
            return nullptr;
        }
        return v;
    }

    const json* Array(const json& obj, const char* key, const std::string& entry, bool required = false) {
        const json* v = Member(obj, key, entry, required);
        if (v && !v->is_array()) {
            Bad(Join(entry, key), "must be an array");
            return nullptr;
        }
        return v;
    }

private:
    // Reports and returns false, which lets a reader refuse a value in one return statement before
    // it touches its output.
    bool Bad(const std::string& entry, std::string message) {
        Error(entry, std::move(message));
        return false;
    }

    ContentReport& report_;
    std::string file_;
};

// ---------------------------------------------------------------------------------------------
// Levels

std::string LevelEntry(std::size_t index, const std::string& name) {
    // The index counts from 0 as in the JSON array, while messages about a level's number add 1:
    // levels[4] is level 5.
    return name.empty() ? fmt::format("levels[{}]", index) : fmt::format("levels[{}] \"{}\"", index, name);
}

// Hard limits: what the game cannot place or could never swallow.
std::optional<std::string> HardItemProblem(const Level::ItemSave& save, const LevelItemsDatabase* items) {
    using namespace LevelLayout;
    // The rules are tested in order and the first one broken is returned, so an item with several
    // problems gets one message here. No problem gives nullopt.
    Vector3 p = save.Position();
    if (p.x < 0.0f || p.x > PlaygroundWidth) return fmt::format("x {} is outside the ground (0 .. 5.5)", p.x);
    if (p.z < 0.0f || p.z > WorldEndZ) return fmt::format("z {} is outside the ground (0 .. 25)", p.z);
    if (p.y < 0.0f || p.y > 5.0f) return fmt::format("y {} is outside 0 .. 5", p.y);
    // Between the two playgrounds the only ground is the strip, which reaches as far from the
    // centre line as the hole does. An item there at x 3.5 is 0.75 from the centre at 2.75, more
    // than 0.5, and is refused.
    if (StageOfZ(p.z) == 0 && std::fabs(p.x - PlaygroundCenterX) > HoleRadius)
        return fmt::format("({}, {}) is beside the connecting strip (x 2.25 .. 3.25)", p.x, p.z);
    Vector3 s = save.Scale();
    // The test is a negated range check, so zero, negative and NaN scales all fail it.
    for (float c : {s.x, s.y, s.z})
        if (!(c > 0.0f && c <= 10.0f)) return fmt::format("scale {} is not within (0, 10]", c);
    // With no item database the shape and fit checks are skipped, and the level may then name
    // shapes that have no template.
    if (items) {
        const LevelItem* entry = items->Find(save.Item());
        if (!entry) return fmt::format("shape {} has no entry in the item database", ItemName(save.Item()));
        float diameter = 2.0f * FootprintRadius(save, entry->Template());
        // Touching counts as not fitting: a footprint radius of 0.45 gives 0.90 and passes, while
        // 0.5 gives exactly 1.0 and is refused.
        if (diameter >= HoleDiameter)
            return fmt::format("footprint {:.2f} does not fit through the hole (diameter 1.0)", diameter);
    }
    return std::nullopt;
}

// Reads one element of a level's item list. It returns a save only if every field given is valid,
// both names are known and HardItemProblem finds nothing; otherwise it reports why and returns
// nullopt, and the caller goes on with the next item.
std::optional<Level::ItemSave> ParseItemSave(Reader& r, const json& obj, const std::string& entry,
                                             const LevelItemsDatabase* items) {
    if (!obj.is_object()) {
        r.Error(entry, "must be an object; item skipped");
        return std::nullopt;
    }
    std::string itemName, typeName;
    Vector3 position, rotation, scale = Vector3::one();
    bool isStatic = false;
    // Combining results with &= instead of && runs each read even after a failure, so a single
    // load reports all the bad fields of an item.
    bool ok = r.String(obj, "item", itemName, entry, true);
    ok &= r.String(obj, "type", typeName, entry, true);
    ok &= r.Vec3(obj, "position", position, entry, true);
    // A reader also returns false for an absent field, which would fail the item. Asking Member
    // first keeps rotation, scale and isStatic optional while still failing the item when one is
    // present but invalid.
    if (r.Member(obj, "rotation", entry)) ok &= r.Vec3(obj, "rotation", rotation, entry);
    if (r.Member(obj, "scale", entry)) ok &= r.Vec3(obj, "scale", scale, entry);
    if (r.Member(obj, "isStatic", entry)) ok &= r.Bool(obj, "isStatic", isStatic, entry);
    std::optional<Level::Item> item = ParseItemName(itemName);
    std::optional<ItemType> type = ParseItemTypeName(typeName);
    // Without the ok test, a missing name, already reported and still empty, would be reported
    // again as an unknown shape.
    if (ok && !item)
        r.Error(Join(entry, "item"), fmt::format("unknown shape \"{}\" (Cube, Sphere, Cylinder, Piramide)", itemName));
    if (ok && !type) r.Error(Join(entry, "type"), fmt::format("unknown type \"{}\" (Normal, Obstacle)", typeName));
    if (!ok || !item || !type) {
        r.Error(entry, "item skipped");
        return std::nullopt;
    }
    Level::ItemSave save(*item, *type, position, rotation, scale, isStatic);
    // The limits need the finished save, because the footprint is worked out from the whole save
    // together with the template of its shape.
    if (std::optional<std::string> problem = HardItemProblem(save, items)) {
        r.Error(entry, *problem + "; item skipped");
        return std::nullopt;
    }
    return save;
}

// ---------------------------------------------------------------------------------------------
// Writing

std::string Num(float v) {
    // Three decimals are finer than any authoring step; trailing zeros go.
    std::string s = fmt::format("{:.3f}", v);
    while (s.back() == '0') s.pop_back();
    // Zeros go first and then the point: 2.500 becomes 2.5, and 3.000 passes through "3." to 3.
    // The point also stops the loop above, so 10.000 ends as 10 and not 1.
    if (s.back() == '.') s.pop_back();
    // A tiny negative such as -0.0004 prints as -0.000 and is trimmed to "-0".
    if (s == "-0") s = "0";
    return s;
}

std::string Vec(Vector3 v) { return fmt::format("[{}, {}, {}]", Num(v.x), Num(v.y), Num(v.z)); }

}  // namespace

// Reads the levels in file order and keeps a slot for each list element, because a level's number
// is its index plus one. A level that lost all its items stays in the list, empty. Only when no
// level is usable is an empty database returned. A null items pointer skips the shape and fit
// checks.
LevelsDatabase ParseLevelsDatabase(std::string_view text, const std::string& fileName, ContentReport& report,
                                   const LevelItemsDatabase* items) {
    std::optional<json> root = ParseJson(text, fileName, report);
    if (!root) return {};
    Reader r(report, fileName);
    const json* levels = r.Array(*root, "levels", "", true);
    if (!levels) {
        r.Error("", "no levels loaded");
        return {};
    }
    std::vector<Level> loaded;
    for (std::size_t li = 0; li < levels->size(); ++li) {
        const json& obj = (*levels)[li];
        if (!obj.is_object()) {
            // Kept as a broken level, so the later levels keep their numbers.
            r.Error(LevelEntry(li, ""), fmt::format("must be an object; level {} plays a random layout", li + 1));
            loaded.emplace_back();
            continue;
        }
        std::string name;
        // Faults in the name are filed under the bare index, since the fuller label needs the name
        // itself. An absent or invalid name stays empty, and the label then keeps to the index.
        r.String(obj, "editorName", name, LevelEntry(li, ""));
        std::string entry = LevelEntry(li, name);
        const json* list = r.Array(obj, "items", entry, true);
        std::vector<Level::ItemSave> saves;
        if (list)
            for (std::size_t ii = 0; ii < list->size(); ++ii)
                if (auto save = ParseItemSave(r, (*list)[ii], fmt::format("{} items[{}]", entry, ii), items))
                    saves.push_back(*save);
        // Reached when the list is missing, when it is empty and when every item in it was
        // skipped. The level is still added below, so the numbering holds.
        if (saves.empty()) {
            r.Error(entry, fmt::format("no usable items; level {} plays a random layout", li + 1));
        }
        loaded.emplace_back(std::move(name), std::move(saves));
    }
    LevelsDatabase database(std::move(loaded));
    // Covers an empty "levels" array as well as a list in which each level is broken.
    if (database.UsableLevelsAmount() == 0) {
        r.Error("", "no levels loaded");
        return {};
    }
    return database;
}

LevelsDatabase LoadLevelsDatabase(const std::filesystem::path& file, ContentReport& report,
                                  const LevelItemsDatabase* items) {
    std::optional<std::string> text = ReadFile(file, report);
    // Leaves with an empty database at once. Parsing an empty object instead would add further
    // errors about missing levels to the one about the file.
    if (!text) return {};
    return ParseLevelsDatabase(*text, file.string(), report, items);
}

// Builds the text by hand, because dumping a json object would sort the keys and could not put
// each item on a line of its own. The keys are those ParseLevelsDatabase reads, and coordinates
// are rounded to three decimals by Num. A level without items is written with an empty list and so
// keeps its place.
std::string WriteLevelsDatabase(const LevelsDatabase& database, std::string_view header) {
    std::string out = "{\n  \"format\": \"sinkhole-levels\",\n  \"version\": 1,\n";
    // Dumping the header through json adds the quotes and escapes what needs it, so quotes or line
    // breaks in the header cannot spoil the file. The text must be valid UTF-8, because dump
    // throws on anything else; the same goes for level names.
    if (!header.empty()) out += fmt::format("  \"//\": {},\n", json(std::string(header)).dump());
    out += "  \"levels\": [\n";
    const auto& levels = database.Levels();
    for (std::size_t li = 0; li < levels.size(); ++li) {
        // The doubled braces are how fmt writes a single literal brace.
        out += fmt::format("    {{\"editorName\": {}, \"items\": [\n", json(levels[li].EditorName()).dump());
        const auto& saves = levels[li].Items();
        for (std::size_t ii = 0; ii < saves.size(); ++ii) {
            const Level::ItemSave& s = saves[ii];
            out += fmt::format(
                "      {{\"item\": \"{}\", \"type\": \"{}\", \"position\": {}, \"rotation\": {}, \"scale\": {}",
                ItemName(s.Item()), ItemTypeName(s.Type()), Vec(s.Position()), Vec(s.Rotation()), Vec(s.Scale()));
            // Written only when true. ParseItemSave starts from false, so leaving the field out
            // reads back as the same value.
            if (s.IsStatic()) out += ", \"isStatic\": true";
            // JSON allows no comma after the last element, so the last item closes without one;
            // the levels below follow the same rule.
            out += ii + 1 < saves.size() ? "},\n" : "}\n";
        }
        out += li + 1 < levels.size() ? "    ]},\n" : "    ]}\n";
    }
    out += "  ]\n}\n";
    return out;
}

// ---------------------------------------------------------------------------------------------
// Items

LevelItemsDatabase ParseLevelItemsDatabase(std::string_view text, const std::string& fileName, ContentReport& report) {
    std::optional<json> root = ParseJson(text, fileName, report);
    if (!root) return {};
    Reader r(report, fileName);
    const json* list = r.Array(*root, "items", "", true);
    if (!list) return {};
    // Holds the accepted entries in file order. Skipped entries never get here, so they take no
    // part in the duplicate test, and a valid later entry can still supply a shape whose earlier
    // entry was broken.
    std::vector<LevelItem> entries;
    for (std::size_t i = 0; i < list->size(); ++i) {
        std::string entry = fmt::format("items[{}]", i);
        const json& obj = (*list)[i];
        if (!obj.is_object()) {
            r.Error(entry, "must be an object; entry skipped");
            continue;
        }
        std::string shapeName;
        // The shape is read before the rest because the messages that follow name the entry by it.
        if (!r.String(obj, "partType", shapeName, entry, true)) {
            r.Error(entry, "entry skipped");
            continue;
        }
        std::optional<Level::Item> shape = ParseItemName(shapeName);
        entry = fmt::format("items[{}] {}", i, shapeName);
        if (!shape) {
            r.Error(entry, fmt::format("unknown shape \"{}\"; entry skipped", shapeName));
            continue;
        }
        const json* t = r.Object(obj, "template", entry);
        if (!t) {
            r.Error(entry, "template missing; entry skipped");
            continue;
        }
        std::string where = entry + " template";
        ItemTemplate tpl;
        std::string mesh, collider;
        // The last argument refuses an empty name. As with level items, &= keeps reading after a
        // failure, so all faults of a template are reported in one load.
        bool ok = r.String(*t, "name", tpl.name, where, true, false);
        ok &= r.String(*t, "mesh", mesh, where, true);
        ok &= r.Vec3(*t, "size", tpl.size, where, true, 0.01f, 10.0f);
        // The count is optional and keeps the template's default when left out, but a present and
        // invalid one fails the entry.
        if (r.Member(*t, "segments", where)) ok &= r.Int(*t, "segments", tpl.segments, where, 0, 256);
        ok &= r.Float(*t, "mass", tpl.mass, where, 0.001f, 1000.0f, true);
        const json* c = r.Object(*t, "collider", where);
        if (!c) {
            r.Error(where, "collider missing");
            ok = false;
        } else {
            // The collider must name its shape, while its size may be left out and then keeps the
            // template's default.
            ok &= r.String(*c, "shape", collider, where + ".collider", true);
            if (r.Member(*c, "size", where + ".collider"))
                ok &= r.Vec3(*c, "size", tpl.colliderSize, where + ".collider", false, 0.01f, 10.0f);
        }
        static const std::pair<const char*, ItemTemplate::MeshShape> meshes[] = {
            {"cube", ItemTemplate::MeshShape::Cube},
            {"sphere", ItemTemplate::MeshShape::Sphere},
            {"cylinder", ItemTemplate::MeshShape::Cylinder},
            {"pyramid", ItemTemplate::MeshShape::Pyramid}};
        static const std::pair<const char*, ItemTemplate::ColliderShape> colliders[] = {
            {"box", ItemTemplate::ColliderShape::Box},
            {"sphere", ItemTemplate::ColliderShape::Sphere},
            {"cylinder", ItemTemplate::ColliderShape::Cylinder},
            {"convex", ItemTemplate::ColliderShape::Convex}};
        // Separate flags are needed because tpl already holds a default mesh and collider, which
        // could not be told from a real match.
        bool meshKnown = false, colliderKnown = false;
        for (auto& [name, value] : meshes)
            if (mesh == name) tpl.mesh = value, meshKnown = true;
        for (auto& [name, value] : colliders)
            if (collider == name) tpl.collider = value, colliderKnown = true;
        // Only when the fields were read well, or a missing mesh name would be reported a second
        // time as an unknown one.
        if (ok && !meshKnown) r.Error(where + ".mesh", fmt::format("unknown mesh \"{}\"", mesh));
        if (ok && !colliderKnown) r.Error(where + ".collider.shape", fmt::format("unknown collider \"{}\"", collider));
        if (!ok || !meshKnown || !colliderKnown) {
            r.Error(entry, "entry skipped");
            continue;
        }
        // A shape and a template name may each be used by one entry, and the first to be accepted
        // keeps them. The shape is compared first and either match ends the search, so an exact
        // repeat gives one message.
        bool duplicate = false;
        for (const LevelItem& other : entries) {
            if (other.PartType() == *shape) {
                r.Error(entry, fmt::format("shape {} is listed twice; the first entry is kept", shapeName));
                duplicate = true;
                break;
            }
            if (other.Template().name == tpl.name) {
                r.Error(entry, fmt::format("template name \"{}\" is used twice (pools are registered by name); "
                                           "the first entry is kept",
                                           tpl.name));
                duplicate = true;
                break;
            }
        }
        if (!duplicate) entries.emplace_back(*shape, std::move(tpl));
    }
    // Walks the shapes as the numbers 0 to ItemShapeCount - 1, so the enum has to stay numbered
    // from 0 without gaps. A missing shape is only reported; the database is still returned with
    // the entries it has.
    for (int s = 0; s < Level::ItemShapeCount; ++s) {
        auto shape = static_cast<Level::Item>(s);
        bool present = false;
        for (const LevelItem& e : entries) present |= e.PartType() == shape;
        if (!present)
            r.Error("", fmt::format("no entry for shape {}; items of that shape cannot be placed", ItemName(shape)));
    }
    return LevelItemsDatabase(std::move(entries));
}

LevelItemsDatabase LoadLevelItemsDatabase(const std::filesystem::path& file, ContentReport& report) {
    std::optional<std::string> text = ReadFile(file, report);
    if (!text) return {};
    return ParseLevelItemsDatabase(*text, file.string(), report);
}

// ---------------------------------------------------------------------------------------------
// Settings

namespace {

// The row used when the camera table is unusable: 9:16 at the editor's reference position.
CameraSettings::AspectRatioRow DefaultAspectRow() { return {"9:16", 0.5625f, {2.75f, 10.3f, -0.7f}}; }

// Places six spheres in a row, 0.85 apart along z: 0.9, 1.75, 2.6, 3.45, 4.3 and 5.15.
std::vector<Vector3> DefaultPathSpheres() {
    std::vector<Vector3> children;
    for (int i = 0; i < 6; ++i) children.push_back({0.0f, 0.0f, 0.9f + 0.85f * static_cast<float>(i)});
    return children;
}

}  // namespace

// The results of the reads are not needed: s starts with the defaults, and a field that is absent
// or invalid leaves its default in place, so s is complete at each return. Absent fields are
// silent and invalid ones are reported. The settings parsers below treat their single fields in
// the same way.
GameSettings ParseGameSettings(std::string_view text, const std::string& fileName, ContentReport& report) {
    GameSettings s;
    std::optional<json> root = ParseJson(text, fileName, report);
    if (!root) return s;
    Reader r(report, fileName);
    r.Float(*root, "reviveCountDownTime", s.reviveCountDownTime, "", 0.1f, 60.0f);
    r.Float(*root, "interstitialShowingDelay", s.interstitialShowingDelay, "", 0.0f, 60.0f);
    r.Float(*root, "touchSens", s.touchSens, "", 0.05f, 20.0f);
    return s;
}

AudioSettings ParseAudioSettings(std::string_view text, const std::string& fileName, ContentReport& report) {
    AudioSettings s;
    std::optional<json> root = ParseJson(text, fileName, report);
    if (!root) return s;
    Reader r(report, fileName);
    // A missing "sounds" section leaves the whole group at its defaults without a report, while
    // one that is not an object is reported and does the same. Clip names may be empty.
    if (const json* o = r.Object(*root, "sounds", "")) {
        r.String(*o, "itemAbsorbedAudioClip", s.sounds.itemAbsorbedAudioClip, "sounds");
        r.String(*o, "gameOverAudioClip", s.sounds.gameOverAudioClip, "sounds");
        r.String(*o, "gameWinAudioClip", s.sounds.gameWinAudioClip, "sounds");
        r.Float(*o, "soundCooldown", s.sounds.soundCooldown, "sounds", 0.0f, 10.0f);
    }
    if (const json* o = r.Object(*root, "vibrations", "")) {
        r.Int(*o, "shortVibration", s.vibrations.shortVibration, "vibrations", 0, 5000);
        r.Int(*o, "longVibration", s.vibrations.longVibration, "vibrations", 0, 5000);
        r.Float(*o, "vibrationCooldown", s.vibrations.vibrationCooldown, "vibrations", 0.0f, 10.0f);
    }
    return s;
}

HoleSettings ParseHoleSettings(std::string_view text, const std::string& fileName, ContentReport& report) {
    HoleSettings s;
    std::optional<json> root = ParseJson(text, fileName, report);
    if (!root) return s;
    Reader r(report, fileName);
    r.Float(*root, "absorbForce", s.absorbForce, "", 0.0f, 1000.0f);
    // A squared distance, like the field of the same name in HoleBehabiour. The upper limit of 4
    // therefore means a radius of 2, the same as the upper limit for triggerRadius.
    r.Float(*root, "sqrHoleRadius", s.sqrHoleRadius, "", 0.0f, 4.0f);
    r.Float(*root, "triggerRadius", s.triggerRadius, "", 0.05f, 2.0f);
    r.Float(*root, "triggerHeight", s.triggerHeight, "", 0.05f, 20.0f);
    r.Float(*root, "triggerCenterY", s.triggerCenterY, "", -10.0f, 10.0f);
    // The limits hold for each axis by itself and let negative values through, as a downward y
    // needs.
    r.Vec3(*root, "gravity", s.gravity, "", false, -100.0f, 100.0f);
    if (const json* o = r.Object(*root, "wallMesh", "")) {
        // Read into a copy, because a number can be within 4 .. 512 and still be refused. 64 is
        // stored, while 66 leaves 2 over when divided by 4, is reported and leaves the default
        // alone.
        int segments = s.wallMesh.segments;
        if (r.Int(*o, "segments", segments, "wallMesh", 4, 512)) {
            // The ground generator needs the four axis points on the ring.
            if (segments % 4 != 0)
                r.Error("wallMesh.segments",
                        fmt::format("{} is not a multiple of 4; keeping {}", segments, s.wallMesh.segments));
            else s.wallMesh.segments = segments;
        }
        r.Float(*o, "depth", s.wallMesh.depth, "wallMesh", 0.1f, 20.0f);
    }
    return s;
}

// Unusable JSON does not end this parser early, because the aspect table must not be returned
// empty. Every path runs through the check at the end that adds the built-in row.
CameraSettings ParseCameraSettings(std::string_view text, const std::string& fileName, ContentReport& report) {
    CameraSettings s;
    std::optional<json> root = ParseJson(text, fileName, report);
    if (root) {
        Reader r(report, fileName);
        if (const json* rows = r.Array(*root, "aspectRatiosSettings", "", true)) {
            for (std::size_t i = 0; i < rows->size(); ++i) {
                std::string entry = fmt::format("aspectRatiosSettings[{}]", i);
                const json& obj = (*rows)[i];
                if (!obj.is_object()) {
                    r.Error(entry, "must be an object; row skipped");
                    continue;
                }
                CameraSettings::AspectRatioRow row;
                r.String(obj, "ratioLabel", row.ratioLabel, entry);
                // A row needs both its ratio and its camera offset; a missing or invalid label
                // never costs the row.
                bool ok = r.Float(obj, "aspectRatio", row.aspectRatio, entry, 0.05f, 20.0f, true);
                ok &= r.Vec3(obj, "cameraOffset", row.cameraOffset, entry, true);
                if (!ok) {
                    r.Error(entry, "row skipped");
                    continue;
                }
                // A repeated ratio is only a warning, and the row is kept. The match is exact: two
                // rows of 0.5625 are repeats, while 0.5625 and 0.563 are not. A third equal row is
                // warned about twice, once for each earlier one.
                for (const auto& other : s.aspectRatiosSettings)
                    if (other.aspectRatio == row.aspectRatio)
                        r.Warning(entry, fmt::format("ratio {} is listed twice; the first row answers for it",
                                                     row.aspectRatio));
                s.aspectRatiosSettings.push_back(std::move(row));
            }
        }
        r.Float(*root, "movingSpeed", s.movingSpeed, "", 0.01f, 1000.0f);
        if (const json* o = r.Object(*root, "shake", "")) {
            r.Float(*o, "magnitude", s.shake.magnitude, "shake", 0.0f, 100.0f);
            r.Float(*o, "roughness", s.shake.roughness, "shake", 0.0f, 1000.0f);
            r.Float(*o, "fadeInDuration", s.shake.fadeInDuration, "shake", 0.0f, 60.0f);
            r.Float(*o, "fadeOutDuration", s.shake.fadeOutDuration, "shake", 0.0f, 60.0f);
            r.Vec3(*o, "positionInfluence", s.shake.positionInfluence, "shake");
            r.Vec3(*o, "rotationInfluence", s.shake.rotationInfluence, "shake");
        }
    }
    // Catches unusable JSON, a missing table and a table whose rows were all skipped. It writes to
    // report directly because the reader exists only inside the branch above.
    if (s.aspectRatiosSettings.empty()) {
        report.Error(fileName, "aspectRatiosSettings", "the aspect table is empty; using the built-in 9:16 row");
        s.aspectRatiosSettings.push_back(DefaultAspectRow());
    }
    return s;
}

SeaSettings ParseSeaSettings(std::string_view text, const std::string& fileName, ContentReport& report) {
    SeaSettings s;
    std::optional<json> root = ParseJson(text, fileName, report);
    if (!root) return s;
    Reader r(report, fileName);
    if (const json* v = r.Member(*root, "backSeaSize", "")) {
        // The order of the tests matters: indexing a const json array has no bounds check, so the
        // array and size tests must come first. Both numbers are stored or neither is, and [40.0,
        // 60] is refused because 40.0 is not written as an integer.
        if (v->is_array() && v->size() == 2 && (*v)[0].is_number_integer() && (*v)[1].is_number_integer() &&
            (*v)[0].get<long long>() >= 0 && (*v)[0].get<long long>() <= 1000 && (*v)[1].get<long long>() >= 0 &&
            (*v)[1].get<long long>() <= 1000)
            s.backSeaSize = {static_cast<float>((*v)[0].get<long long>()),
                             static_cast<float>((*v)[1].get<long long>())};
        else r.Error("backSeaSize", "must be [across, along], whole numbers 0 .. 1000");
    }
    r.Float(*root, "seaEdgeSize", s.seaEdgeSize, "", 0.01f, 100.0f);
    r.Float(*root, "seaSmooth", s.seaSmooth, "", 0.0f, 100.0f);
    r.Float(*root, "seaSmoothScale", s.seaSmoothScale, "", 0.0f, 100.0f);
    r.Float(*root, "seaAnimationSpeed", s.seaAnimationSpeed, "", 0.0f, 100.0f);
    r.Vec3(*root, "position", s.position, "");
    return s;
}

SceneLayout ParseSceneLayout(std::string_view text, const std::string& fileName, ContentReport& report) {
    SceneLayout s;
    std::optional<json> root = ParseJson(text, fileName, report);
    if (root) {
        Reader r(report, fileName);
        if (const json* o = r.Object(*root, "gates", "")) {
            r.Vec3(*o, "position", s.gates.position, "gates");
            r.Vec3(*o, "size", s.gates.size, "gates", false, 0.001f, 100.0f);
        }
        if (const json* list = r.Array(*root, "borders", "")) {
            for (std::size_t i = 0; i < list->size(); ++i) {
                std::string entry = fmt::format("borders[{}]", i);
                SceneLayout::Box box;
                if (!(*list)[i].is_object()) {
                    r.Error(entry, "must be an object; skipped");
                    continue;
                }
                // A border needs both parts, and each side of its size must be above zero. One
                // that fails is reported and skipped while the rest still load.
                bool ok = r.Vec3((*list)[i], "position", box.position, entry, true);
                ok &= r.Vec3((*list)[i], "size", box.size, entry, true, 0.001f, 100.0f);
                if (ok) s.borders.push_back(box);
                else r.Error(entry, "skipped");
            }
        }
        if (const json* o = r.Object(*root, "pathSpheres", "")) {
            r.Vec3(*o, "position", s.pathSpheres.position, "pathSpheres");
            r.Vec3(*o, "childScale", s.pathSpheres.childScale, "pathSpheres", false, 0.01f, 0.95f);
            if (const json* list = r.Array(*o, "children", "pathSpheres"))
                for (std::size_t i = 0; i < list->size(); ++i) {
                    Vector3 child;
                    // A bad child is reported and left out, and the others move up in its place,
                    // so a child's position in the result can be lower than the index shown in
                    // messages.
                    if (r.Vec3((*list)[i], child, fmt::format("pathSpheres.children[{}]", i)))
                        s.pathSpheres.children.push_back(child);
                }
        }
        r.Int(*root, "poolPrewarm", s.poolPrewarm, "", 0, 10000);
    }
    // Sits outside the root branch so that unusable JSON, an absent group and a list without a
    // valid child all end with the same built-in row.
    if (s.pathSpheres.children.empty()) {
        // The level controller reads the first child's scale, so the group is never empty.
        report.Error(fileName, "pathSpheres.children", "no path spheres; using the built-in row of six");
        s.pathSpheres.children = DefaultPathSpheres();
    }
    return s;
}

std::vector<ColorsPreset> ParseColorsPresets(std::string_view text, const std::string& fileName,
                                             ContentReport& report) {
    std::vector<ColorsPreset> presets;
    std::optional<json> root = ParseJson(text, fileName, report);
    if (!root) return presets;
    Reader r(report, fileName);
    const json* list = r.Array(*root, "presets", "", true);
    if (!list) return presets;
    for (std::size_t i = 0; i < list->size(); ++i) {
        std::string entry = fmt::format("presets[{}]", i);
        const json& obj = (*list)[i];
        if (!obj.is_object()) {
            r.Error(entry, "must be an object; preset skipped");
            continue;
        }
        ColorsPreset preset;
        r.String(obj, "name", preset.name, entry);
        // Added once the name is known, so later messages read like presets[2] "Night" and not
        // just the index.
        if (!preset.name.empty()) entry += " \"" + preset.name + "\"";
        bool ok = true;
        // Pairs each key with the part of the preset it fills, so one loop can read all five. The
        // pointers aim into preset, which must not be moved until the loop is done.
        std::pair<const char*, ColorsPreset::MaterialSave*> slots[] = {{"item", &preset.item},
                                                                       {"obstacle", &preset.obstacle},
                                                                       {"ground", &preset.ground},
                                                                       {"borders", &preset.borders},
                                                                       {"backSea", &preset.backSea}};
        for (auto& [key, save] : slots) {
            const json* m = r.Object(obj, key, entry);
            // All five materials are required, but Object stays silent about an absent one, so it
            // is reported here. The loop goes on, so one load names every material at fault.
            if (!m) {
                r.Error(Join(entry, key), "missing");
                ok = false;
                continue;
            }
            std::string where = Join(entry, key);
            // Present but invalid fields fail the preset: a half-applied scheme looks broken.
            if (r.Member(*m, "albedo", where, true)) ok &= r.Colour(*m, "albedo", save->albedo, where);
            else ok = false;
            // Emission is optional: left out, it keeps the white colour and the switched-off state
            // that MaterialSave starts with.
            if (r.Member(*m, "emission", where)) ok &= r.Colour(*m, "emission", save->emission, where);
            if (r.Member(*m, "emissionEnabled", where))
                ok &= r.Bool(*m, "emissionEnabled", save->emissionEnabled, where);
        }
        if (ok) presets.push_back(std::move(preset));
        else r.Error(entry, "preset skipped");
    }
    // Only a warning, since an empty list is a usable result. Bad JSON or a missing "presets" list
    // has already returned above with an error of its own.
    if (presets.empty()) r.Warning("", "no colour presets; the scene keeps its materials' colours");
    return presets;
}

namespace {

// A missing file gives the defaults of an empty object; only the missing file is reported.
template <class Parse>
auto LoadFile(const std::filesystem::path& file, ContentReport& report, Parse parse) {
    std::optional<std::string> text = ReadFile(file, report);
    if (!text) {
        // Parsing an empty object, instead of returning a bare default, lets the fallbacks in the
        // camera and scene parsers run, so the aspect row and the path spheres are there even
        // without a file. The errors this raises about empty tables go to a throwaway report.
        ContentReport ignored;
        return parse(std::string_view{"{}"}, file.string(), ignored);
    }
    return parse(std::string_view{*text}, file.string(), report);
}

}  // namespace

// This loader and those below differ only in the parser they hand to LoadFile. Items and levels do
// not go through it, because their result for an unreadable file is an empty database.
GameSettings LoadGameSettings(const std::filesystem::path& file, ContentReport& report) {
    return LoadFile(file, report, ParseGameSettings);
}
AudioSettings LoadAudioSettings(const std::filesystem::path& file, ContentReport& report) {
    return LoadFile(file, report, ParseAudioSettings);
}
HoleSettings LoadHoleSettings(const std::filesystem::path& file, ContentReport& report) {
    return LoadFile(file, report, ParseHoleSettings);
}
CameraSettings LoadCameraSettings(const std::filesystem::path& file, ContentReport& report) {
    return LoadFile(file, report, ParseCameraSettings);
}
SeaSettings LoadSeaSettings(const std::filesystem::path& file, ContentReport& report) {
    return LoadFile(file, report, ParseSeaSettings);
}
SceneLayout LoadSceneLayout(const std::filesystem::path& file, ContentReport& report) {
    return LoadFile(file, report, ParseSceneLayout);
}
std::vector<ColorsPreset> LoadColorsPresets(const std::filesystem::path& file, ContentReport& report) {
    return LoadFile(file, report, ParseColorsPresets);
}

// Loads every asset of the game into one struct. Each load returns a value even when its file is
// missing or broken, so one bad file does not stop the others, and the shared report is the only
// sign that something fell back to defaults.
GameContent LoadGameContent(const std::filesystem::path& assetsFolder, ContentReport& report) {
    GameContent content;
    content.items = LoadLevelItemsDatabase(assetsFolder / ContentPaths::Items, report);
    // Must follow the item load. An empty item database is passed as null, which skips the shape
    // and fit checks; passed as it is, it would have no entry for any shape, and every level would
    // lose all its items.
    content.levels = LoadLevelsDatabase(assetsFolder / ContentPaths::Levels, report,
                                        content.items.Items().empty() ? nullptr : &content.items);
    content.game = LoadGameSettings(assetsFolder / ContentPaths::GameSettings, report);
    content.audio = LoadAudioSettings(assetsFolder / ContentPaths::AudioSettings, report);
    content.hole = LoadHoleSettings(assetsFolder / ContentPaths::HoleSettings, report);
    content.camera = LoadCameraSettings(assetsFolder / ContentPaths::CameraSettings, report);
    content.sea = LoadSeaSettings(assetsFolder / ContentPaths::SeaSettings, report);
    content.scene = LoadSceneLayout(assetsFolder / ContentPaths::SceneLayout, report);
    content.colors = LoadColorsPresets(assetsFolder / ContentPaths::ColorsPresets, report);
    return content;
}
