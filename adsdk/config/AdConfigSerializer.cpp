/*
 * Turns an AdConfig into its stored JSON and back, and moves that text to and from disk. Writing
 * builds an ordered JSON tree from shared field tables, and reading walks the same tables over a
 * parsed tree, so a field added to a table is handled in both directions. A Reader collects
 * problems and notes while filling a fresh config, which is handed out only when no problem was
 * found. A new section, unless it is an ids slot, has to be added by hand to ToJson, to
 * Reader::Document and to its kTop list.
 */
#include "adsdk/config/AdConfigSerializer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>

#include "adsdk/config/AdConfigJson.h"
#include "engine/core/LocalFile.h"

namespace VelomarkAds {
namespace {

using ConfigJson::Describe;
using ConfigJson::Json;

// ---- writing ----

Json OptString(const std::optional<std::string>& s) { return s ? Json(*s) : Json(nullptr); }

// Keys come out in table order. Taking the table by array reference lets N be deduced, so the loop
// covers the whole table.
template <class S, std::size_t N>
void WriteFields(Json& j, const S& s, const ConfigJson::IntField<S> (&fields)[N]) {
    for (const auto& f : fields) j[f.key] = s.*f.field;
}

Json WriteAdCtrl(const AdConfig::AdCtrl& c) {
    Json j = Json::object();
    WriteFields(j, c, ConfigJson::kAdCtrlFields);
    return j;
}

template <class T>
Json WriteFormat(const T& c) {
    using F = ConfigJson::FormatFields<T>;
    // The member pointers in the table belong to FormatCtrlBase<T>, and WriteFields deduces S from
    // both the object and the table. Passing `c` itself would give two different types for S and
    // not compile.
    const FormatCtrlBase<T>& base = c;
    Json j = Json::object();
    WriteFields(j, base, F::kOwn);
    // The section's own values are written as they stand; the matching ad_ctrl field in f.global
    // plays no part here.
    for (const auto& f : F::kInherited) j[f.key] = base.*f.field;
    return j;
}

Json WriteRecommendCtrl(const AdConfig::RecommendCtrl& c) {
    Json j = Json::object();
    WriteFields(j, c, ConfigJson::kRecommendCtrlFields);
    return j;
}

// Walks the full table, not just the first kAdCountCtlConfigFields entries, so the run-time
// lastFullShowCount and lastDay are stored too.
Json WriteAdCountCtl(const AdConfig::AdCountCtl& c) {
    Json j = Json::object();
    WriteFields(j, c, ConfigJson::kAdCountCtlFields);
    return j;
}

Json WriteLogCtrl(const AdConfig::LogCtrl& c) {
    Json j = Json::object();
    WriteFields(j, c, ConfigJson::kLogCtrlFields);
    return j;
}

// An absent position becomes null, while a present one without ids becomes an object with an empty
// array. Reader::Ids keeps the two apart in the same way.
Json WriteIds(const AdConfig::BaseAdIds& ids) {
    Json j = Json::object();
    j["count"] = ids.count;
    j["pos1"] = OptString(ids.pos1);
    if (ids.idPosition) {
        Json p = Json::object();
        p["name"] = ids.idPosition->name;
        p["ids"] = ids.idPosition->ids;
        j["idPosition"] = std::move(p);
    } else {
        j["idPosition"] = nullptr;
    }
    return j;
}

// Keeps the key in the output even when the section is absent. Section reads that null back as
// absent (log_ctrl excepted), whereas a left-out key would keep whatever a default AdConfig holds.
template <class T, class F>
Json Opt(const std::optional<T>& v, F write) {
    return v ? write(*v) : Json(nullptr);
}

Json ToJson(const AdConfig& c) {
    Json j = Json::object();
    j["ad_ctrl"] = Opt(c.mAdCtrl, WriteAdCtrl);
    j["banner_ctrl"] = Opt(c.mBannerCtrl, WriteFormat<AdConfig::BannerCtrl>);
    j["ngs_ctrl"] = Opt(c.mNgsCtrl, WriteFormat<AdConfig::NgsCtrl>);
    j["video_ctrl"] = Opt(c.mVideoCtrl, WriteFormat<AdConfig::VideoCtrl>);
    j["recommend_ctrl"] = Opt(c.mRecommendCtrl, WriteRecommendCtrl);
    j["open_ads_ctrl"] = Opt(c.mOpenAdsCtrl, WriteFormat<AdConfig::OpenAdsCtrl>);
    j["reward_full_ctrl"] = Opt(c.mRewardFullCtrl, WriteFormat<AdConfig::RewardFullCtrl>);
    j["ad_count_ctrl"] = Opt(c.mAdCountCtl, WriteAdCountCtl);
    j["log_ctrl"] = Opt(c.mLogCtrl, WriteLogCtrl);
    // Reader::Document walks the same slots, so a set added there is written, read and recognised
    // as a known key without an edit here.
    for (const AdConfig::IdsSlot& slot : AdConfig::IdsSlots()) j[slot.key] = Opt(c.*slot.member, WriteIds);
    j["recommend_json"] = OptString(c.mRecommendJson);
    j["version"] = c.mVersion;
    Json dict = Json::object();
    for (const auto& [type, list] : c.mRecommendDictionary) {
        Json arr = Json::array();
        for (const auto& bean : list) arr.push_back(bean ? ConfigJson::WriteBean(*bean) : Json(nullptr));
        // The name from ToString must be one that Reader::Dictionary accepts, or the stored form
        // would not read back.
        dict[ToString(type)] = std::move(arr);
    }
    j["mRecommendDictionary"] = std::move(dict);
    return j;
}

// ---- reading ----

class Reader {
public:
    // One entry here is enough to make Read withhold the config; entries in `notes` have no such
    // effect.
    std::vector<ConfigProblem> problems;
    std::vector<ConfigProblem> notes;

    // Only records the problem, so reading goes on and several bad keys show up in one pass.
    // Callers write `return Bad(...)` to leave a void method early.
    void Bad(const std::string& key, const std::string& message) { problems.push_back({key, message}); }

    // An empty path stands for the top level: "" and "version" give "version", without a leading
    // dot, while "banner_ctrl" and "exe" give "banner_ctrl.exe".
    static std::string Join(const std::string& path, const std::string& key) {
        return path.empty() ? key : path + "." + key;
    }

    // Notes keys of `j` that are not in `known`.
    void NoteUnknown(const Json& j, const std::string& path, const std::vector<std::string>& known) {
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (std::find(known.begin(), known.end(), it.key()) == known.end())
                notes.push_back({Join(path, it.key()), "unknown key, ignored"});
        }
    }

    // When `known` is given, each key of the table is recorded whether or not the document has it,
    // so the later check for unknown keys rests on the same table as the reads.
    template <class S, std::size_t N>
    void Fields(const Json& j, const std::string& p, S& s, const ConfigJson::IntField<S> (&fields)[N],
                std::vector<std::string>* known = nullptr) {
        for (const auto& f : fields) {
            Int(j, p, f.key, s.*f.field);
            if (known) known->push_back(f.key);
        }
    }

    // A section made of integer fields only.
    template <class S, std::size_t N>
    void Plain(const Json& j, const std::string& p, S& s, const ConfigJson::IntField<S> (&fields)[N]) {
        std::vector<std::string> known;
        Fields(j, p, s, fields, &known);
        // Has to follow Fields, which fills `known`; with an empty list each key would be noted as
        // unknown.
        NoteUnknown(j, p, known);
    }

    template <class T>
    void Format(const Json& j, const std::string& p, T& c) {
        using F = ConfigJson::FormatFields<T>;
        // Gives Fields the type its table is made for, as in WriteFormat. It must be a reference,
        // so that the values land in `c` and not in a copy.
        FormatCtrlBase<T>& base = c;
        std::vector<std::string> known;
        Fields(j, p, base, F::kOwn, &known);
        // These entries are InheritedField, not IntField, so Fields cannot take them and its two
        // steps are repeated here. An absent key keeps the section's present value; nothing is
        // copied from ad_ctrl.
        for (const auto& f : F::kInherited) {
            Int(j, p, f.key, base.*f.field);
            known.push_back(f.key);
        }
        NoteUnknown(j, p, known);
    }

    // Changes `out` only for a whole number in int range. Null is a wrong type here and refuses
    // the document, unlike in String and Section.
    void Int(const Json& j, const std::string& path, const char* key, int& out) {
        auto it = j.find(key);
        if (it == j.end()) return;
        const std::string where = Join(path, key);
        if (it->is_number_integer()) {
            // The parser holds non-negative integers as unsigned 64-bit and negative ones as
            // signed, so each is compared in its own type: 3000000000 fails the first test,
            // -3000000000 the second. The test precedes the cast because a narrowed value would
            // pass as a different number.
            const bool fits = it->is_number_unsigned() ? it->get<std::uint64_t>() <=
                                                             static_cast<std::uint64_t>(std::numeric_limits<int>::max())
                                                       : (it->get<std::int64_t>() >= std::numeric_limits<int>::min() &&
                                                          it->get<std::int64_t>() <= std::numeric_limits<int>::max());
            if (!fits) return Bad(where, "integer " + it->dump() + " does not fit 32 bits");
            out = static_cast<int>(it->get<std::int64_t>());
            return;
        }
        if (it->is_number_float()) {
            const double d = it->get<double>();
            // Numbers with a decimal point or an exponent arrive as doubles: 5.0 and 1e3 are taken
            // as 5 and 1000, while 5.5 fails the floor test. The range is tested before the cast
            // because converting an out-of-range double to int is undefined.
            if (std::isfinite(d) && d == std::floor(d) && d >= std::numeric_limits<int>::min() &&
                d <= std::numeric_limits<int>::max()) {
                out = static_cast<int>(d);
                return;
            }
            return Bad(where, "expected a 32-bit integer, found " + it->dump());
        }
        Bad(where, "expected an integer, found " + Describe(*it));
    }

    // An absent key keeps the present value, null clears it, and a string replaces it, even an
    // empty one.
    void String(const Json& j, const std::string& path, const char* key, std::optional<std::string>& out) {
        auto it = j.find(key);
        if (it == j.end()) return;
        if (it->is_null()) {
            out.reset();
        } else if (it->is_string()) {
            out = it->get<std::string>();
        } else {
            Bad(Join(path, key), "expected a string or null, found " + Describe(*it));
        }
    }

    // What a section written as null stands for.
    enum class OnNull { Missing, Defaults };

    // Calls read(object, path) when the key holds an object. Null clears `out`, or, for a section
    // whose absence would change behaviour (the report switches: no block means no filter at all),
    // gives the section's defaults.
    template <class T, class F>
    void Section(const Json& doc, const char* key, std::optional<T>& out, F read, OnNull onNull = OnNull::Missing) {
        auto it = doc.find(key);
        if (it == doc.end()) return;
        if (it->is_null()) {
            if (onNull == OnNull::Defaults) out.emplace();
            else out.reset();
            return;
        }
        // Null is dealt with above, since this test would otherwise report it as a wrong type.
        if (!it->is_object()) return Bad(key, "expected an object or null, found " + Describe(*it));
        // A section the default config already has is filled in place, so keys missing from the
        // document keep its values. One that is absent starts from the defaults of its type.
        if (!out) out.emplace();
        read(*it, std::string(key), *out);
    }

    void Ids(const Json& j, const std::string& p, AdConfig::BaseAdIds& ids) {
        Int(j, p, "count", ids.count);
        String(j, p, "pos1", ids.pos1);
        auto it = j.find("idPosition");
        if (it != j.end()) {
            const std::string where = Join(p, "idPosition");
            if (it->is_null()) {
                ids.idPosition.reset();
            } else if (!it->is_object()) {
                Bad(where, "expected an object or null, found " + Describe(*it));
            } else {
                // Built aside and moved in whole, so the document's position replaces the earlier
                // one: a missing name or ids falls back to the defaults of IdPosition, not to the
                // values held before.
                AdConfig::IdPosition pos;
                auto name = it->find("name");
                if (name != it->end() && name->is_string()) {
                    pos.name = name->get<std::string>();
                } else if (name != it->end() && !name->is_null()) {
                    Bad(where + ".name", "expected a string, found " + Describe(*name));
                }
                auto list = it->find("ids");
                if (list != it->end() && list->is_array()) {
                    // A bad element is skipped and later ids move up in pos.ids. That shifted list
                    // does not reach the caller, because the recorded problem makes Read withhold
                    // the config.
                    for (std::size_t i = 0; i < list->size(); ++i) {
                        const Json& id = (*list)[i];
                        if (id.is_string()) {
                            pos.ids.push_back(id.get<std::string>());
                        } else {
                            Bad(where + ".ids[" + std::to_string(i) + "]", "expected a string, found " + Describe(id));
                        }
                    }
                } else if (list != it->end() && !list->is_null()) {
                    Bad(where + ".ids", "expected an array of strings, found " + Describe(*list));
                }
                ids.idPosition = std::move(pos);
            }
        }
        NoteUnknown(j, p, {"count", "pos1", "idPosition"});
    }

    void Dictionary(const Json& doc, AdConfig& c) {
        auto it = doc.find("mRecommendDictionary");
        if (it == doc.end() || it->is_null()) return;
        const std::string path = "mRecommendDictionary";
        if (!it->is_object()) return Bad(path, "expected an object or null, found " + Describe(*it));
        for (auto entry = it->begin(); entry != it->end(); ++entry) {
            const std::string where = path + "." + entry.key();
            RecommendType type;
            // Either spelling selects the same list. An unknown name skips just that entry, so the
            // remaining ones are still checked.
            if (entry.key() == "Full" || entry.key() == "0") {
                type = RecommendType::Full;
            } else if (entry.key() == "Custom" || entry.key() == "1") {
                type = RecommendType::Custom;
            } else {
                Bad(where, "unknown list name (expected Full or Custom)");
                continue;
            }
            if (entry->is_null()) continue;
            if (!entry->is_array()) {
                Bad(where, "expected an array of apps, found " + Describe(*entry));
                continue;
            }
            std::vector<ConfigJson::Problem> found;
            // Creates the list if needed, so an empty array leaves an empty list under its type,
            // while the null case above adds nothing. Apps are appended: if both "Full" and "0"
            // are present, theirs join one list in document order.
            AdConfig::RecommendList& list = c.mRecommendDictionary[type];
            for (std::size_t i = 0; i < entry->size(); ++i) {
                auto bean = std::make_shared<AdConfig::RecommendBean>();
                ConfigJson::ReadBean((*entry)[i], where + "[" + std::to_string(i) + "]", *bean, found);
                list.push_back(std::move(bean));
            }
            // ReadBean reports in ConfigJson::Problem, a type separate from the public
            // ConfigProblem, so each finding is copied over. Its key is already a full path, such
            // as "mRecommendDictionary.Full[0].isFull".
            for (auto& f : found) Bad(f.key, f.message);
        }
    }

    // Each call reads its own key and none depends on another's result, so their order affects
    // only the order of the findings.
    void Document(const Json& doc, AdConfig& c) {
        Section(doc, "ad_ctrl", c.mAdCtrl,
                [this](auto& j, auto p, auto& s) { Plain(j, p, s, ConfigJson::kAdCtrlFields); });
        Section(doc, "banner_ctrl", c.mBannerCtrl, [this](auto& j, auto p, auto& s) { Format(j, p, s); });
        Section(doc, "ngs_ctrl", c.mNgsCtrl, [this](auto& j, auto p, auto& s) { Format(j, p, s); });
        Section(doc, "video_ctrl", c.mVideoCtrl, [this](auto& j, auto p, auto& s) { Format(j, p, s); });
        Section(doc, "recommend_ctrl", c.mRecommendCtrl,
                [this](auto& j, auto p, auto& s) { Plain(j, p, s, ConfigJson::kRecommendCtrlFields); });
        Section(doc, "open_ads_ctrl", c.mOpenAdsCtrl, [this](auto& j, auto p, auto& s) { Format(j, p, s); });
        Section(doc, "reward_full_ctrl", c.mRewardFullCtrl, [this](auto& j, auto p, auto& s) { Format(j, p, s); });
        Section(doc, "ad_count_ctrl", c.mAdCountCtl,
                [this](auto& j, auto p, auto& s) { Plain(j, p, s, ConfigJson::kAdCountCtlFields); });
        // A stored null must not switch the analytics filter off: it reads as the default switches.
        Section(
            doc, "log_ctrl", c.mLogCtrl,
            [this](auto& j, auto p, auto& s) { Plain(j, p, s, ConfigJson::kLogCtrlFields); }, OnNull::Defaults);
        for (const AdConfig::IdsSlot& slot : AdConfig::IdsSlots())
            Section(doc, slot.key, c.*slot.member, [this](auto& j, auto p, auto& s) { Ids(j, p, s); });
        String(doc, "", "recommend_json", c.mRecommendJson);
        Int(doc, "", "version", c.mVersion);
        Dictionary(doc, c);

        // Must name each top-level key read above except the ids slots, which are checked from
        // their own table. A key that is read but missing here would take effect and still be
        // noted as unknown.
        static const char* const kTop[] = {"ad_ctrl",          "banner_ctrl",    "ngs_ctrl",
                                           "video_ctrl",       "recommend_ctrl", "open_ads_ctrl",
                                           "reward_full_ctrl", "ad_count_ctrl",  "log_ctrl",
                                           "recommend_json",   "version",        "mRecommendDictionary"};
        for (auto it = doc.begin(); it != doc.end(); ++it) {
            bool known = false;
            for (const char* k : kTop) known = known || it.key() == k;
            for (const AdConfig::IdsSlot& slot : AdConfig::IdsSlots()) known = known || it.key() == slot.key;
            if (!known) notes.push_back({it.key(), "unknown key, ignored"});
        }
    }
};

}  // namespace

StoredFormResult AdConfigSerializer::Read(std::string_view text) {
    StoredFormResult result;
    Json doc;
    try {
        doc = Json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::exception& e) {  // parse_error, or out_of_range for a number too big for a double
        // e.what() carries the byte position ("at line 3, column 7").
        result.problems.push_back({"", std::string("not valid JSON: ") + e.what()});
        return result;
    }
    // Valid JSON such as 5 or [] stops here, because Document looks up and walks its input by key,
    // which only an object has.
    if (!doc.is_object()) {
        result.problems.push_back({"", "expected a JSON object at the top, found " + Describe(doc)});
        return result;
    }
    Reader reader;
    AdConfig config;
    reader.Document(doc, config);
    result.problems = std::move(reader.problems);
    result.notes = std::move(reader.notes);
    // Notes alone do not hold the config back: a document whose only finding is an unknown key
    // still gives one.
    if (result.problems.empty()) result.config = std::move(config);
    return result;
}

StoredFormResult AdConfigSerializer::ReadFile(const std::filesystem::path& path) {
    const LocalFile::ReadResult file = LocalFile::Read(path, kMaxFileBytes);
    if (!file.ok()) {
        StoredFormResult result;
        result.problems.push_back({"", "cannot read " + path.string() + ": " + file.error});
        return result;
    }
    return Read(file.bytes);
}

std::string AdConfigSerializer::Write(const AdConfig& config, int indent) {
    return ToJson(config).dump(indent, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool AdConfigSerializer::WriteFile(const std::filesystem::path& path, const AdConfig& config, std::string* error) {
    // Takes its reason from errno at the moment of the call. Folder creation reports through `ec`
    // instead, so it builds its own message below.
    auto fail = [&](const std::string& what) {
        if (error) *error = what + " (" + path.string() + "): " + std::strerror(errno);
        return false;
    };
    std::error_code ec;
    // A bare file name has no parent and so no folder to create. A folder that already exists
    // leaves `ec` clear.
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) {
        if (error) *error = "cannot create folder " + path.parent_path().string() + ": " + ec.message();
        return false;
    }
    const std::string text = Write(config) + "\n";
    // Staying in the target's folder keeps both names on one file system, which rename requires:
    // "a/ads.json" is first written as "a/ads.json.tmp".
    const std::filesystem::path tmp = path.string() + ".tmp";
    // O_TRUNC empties a leftover from an interrupted run, so old bytes cannot trail the new text.
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return fail("cannot create temporary file");
    std::size_t done = 0;
    // write may accept fewer bytes than asked. With 5000 bytes to go and 4096 accepted, the next
    // turn starts at offset 4096 and asks for the other 904.
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        // A signal that arrived before any byte was written is not a failure; the same range is
        // tried again.
        if (n < 0 && errno == EINTR) continue;
        // Zero counts as a failure too, since a loop that makes no progress would not end.
        if (n <= 0) {
            // close and remove may change errno, which `fail` turns into the message, so the
            // write's own error is carried across the clean-up.
            const int saved = errno;
            ::close(fd);
            std::filesystem::remove(tmp, ec);
            errno = saved;
            return fail("cannot write");
        }
        done += static_cast<std::size_t>(n);
    }
    // Flushing must come before the rename, or a power loss could leave the new name on data that
    // never reached the disk. The two calls are separate statements so that the descriptor is
    // closed even when fsync fails, and close is checked because some file systems report a late
    // write error there.
    const bool synced = ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!synced || !closed) {
        std::filesystem::remove(tmp, ec);
        return fail("cannot flush");
    }
    // The first step that touches `path` itself. rename swaps the name in one step, so another
    // process opening the file finds either the whole old text or the whole new one.
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        const int saved = errno;
        std::filesystem::remove(tmp, ec);
        errno = saved;
        return fail("cannot replace");
    }
    return true;
}

}  // namespace VelomarkAds
