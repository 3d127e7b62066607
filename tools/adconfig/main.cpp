// sinkhole-adconfig: the ad configuration from the command line.
//
//   sinkhole-adconfig check FILE [--strict]   validate a stored-form file, print a summary
//   sinkhole-adconfig from-server FILE        print the stored form the game would write
//   sinkhole-adconfig week-plan FILE          print a notification plan in its written form
//
// Exit status: 0 success, 1 the file is refused (problems printed with their keys), 2 the
// command line is wrong. Each subcommand is one Add...() function below; add new ones the same way.
#include <fmt/format.h>
#include <CLI/CLI.hpp>

#include <iostream>

#include "adsdk/config/AdConfigSerializer.h"
#include "adsdk/config/WorkerTaskParse.h"
#include "engine/core/LocalFile.h"
#include "engine/services/WebRequest.h"
#include "tools/adconfig/WeekPlan.h"

using namespace VelomarkAds;

namespace {

constexpr int kOk = 0;
constexpr int kRefused = 1;

// One ad format in a common shape, as the control sections have different types. `live` and `test`
// point into the AdConfig the row was made from, so a row must not outlive it.
struct FormatRow {
    const char* name;
    bool present;
    bool enabled;
    int exe;
    int admob;
    const std::optional<AdConfig::BaseAdIds>* live;
    const std::optional<AdConfig::BaseAdIds>* test;
};

// Works for each control type that has IsEnabled(), exe and admob. A missing section gives a row
// that is neither present nor enabled, with zeros. The id arguments are stored by address, so pass
// members of a living configuration, not temporaries.
template <class T>
FormatRow Row(const char* name, const std::optional<T>& ctrl, const std::optional<AdConfig::BaseAdIds>& live,
              const std::optional<AdConfig::BaseAdIds>& test) {
    return {name, ctrl.has_value(), ctrl && ctrl->IsEnabled(), ctrl ? ctrl->exe : 0, ctrl ? ctrl->admob : 0, &live,
            &test};
}

// The order here is the order of the lines in the summary and of the warnings about missing ids.
std::vector<FormatRow> Rows(const AdConfig& c) {
    return {
        Row("interstitial", c.mNgsCtrl, c.mAdmobPositionFullIds, c.mAdmobPositionFullIdsTest),
        Row("rewarded", c.mVideoCtrl, c.mAdmobPositionVideoIds, c.mAdmobPositionVideoIdsTest),
        Row("banner", c.mBannerCtrl, c.mAdmobPositionBannerIds, c.mAdmobPositionBannerIdsTest),
        Row("app-open", c.mOpenAdsCtrl, c.mAdmobPositionOpenAdIds, c.mAdmobPositionOpenAdIdsTest),
        Row("rewarded-interstitial", c.mRewardFullCtrl, c.mAdmobPositionRewardFullAdIds,
            c.mAdmobPositionRewardFullAdIdsTest),
    };
}

// A missing section and a list that was not parsed both count as 0, so the result means something
// only after ParseIds().
std::size_t IdCount(const std::optional<AdConfig::BaseAdIds>& ids) {
    return ids && ids->idPosition ? ids->idPosition->ids.size() : 0;
}

// Findings that do not stop the game from reading the file but leave a format without ads.
std::vector<ConfigProblem> Warnings(const AdConfig& parsed) {
    std::vector<ConfigProblem> out;
    // Compares the text with its parsed result: a slot is reported when pos1 holds text but
    // ParseIds() left no idPosition. A missing or empty pos1 is passed over here.
    for (const AdConfig::IdsSlot& slot : AdConfig::IdsSlots()) {
        const auto& ids = parsed.*slot.member;
        if (ids && ids->pos1 && !ids->pos1->empty() && !ids->idPosition)
            out.push_back({std::string(slot.key) + ".pos1",
                           "does not parse (expected \"id1;id2,name\" with exactly one comma): no ad units"});
    }
    // Only live ids count, so a format with test ids alone is still reported. An enabled format
    // whose live list does not parse gets two warnings, one from each loop; a format that is off
    // gets none here.
    for (const FormatRow& row : Rows(parsed)) {
        if (row.enabled && IdCount(*row.live) == 0)
            out.push_back({row.name, "format is enabled but has no live ad unit ids"});
    }
    return out;
}

void PrintProblems(const char* title, const std::vector<ConfigProblem>& list) {
    // A problem without a key loses the extra colon: "problem: key: text" becomes "problem: text".
    for (const ConfigProblem& p : list) fmt::print("{}: {}{}{}\n", title, p.key, p.key.empty() ? "" : ": ", p.message);
}

// Expects a configuration whose id lists and recommended apps are already parsed, since the counts
// come from the parsed lists. Optional sections that are absent are left out of the print, except
// for the formats, which are shown as missing.
void PrintSummary(const AdConfig& c) {
    fmt::print("version {}\n", c.mVersion);
    fmt::print("formats:\n");
    for (const FormatRow& row : Rows(c)) {
        // Presence is tested first because an absent section also has `enabled` false and would
        // otherwise read as "off".
        fmt::print("  {:<22} {:<8} exe={} admob={}  ad units: {} live, {} test\n", row.name,
                   !row.present  ? "missing"
                   : row.enabled ? "enabled"
                                 : "off",
                   row.exe, row.admob, IdCount(*row.live), IdCount(*row.test));
    }
    if (c.mAdCtrl) {
        const auto& a = *c.mAdCtrl;
        fmt::print("loading: delay {} s, cache {}, pass interval {} s, time-out {} s, retries {}, min interval {} s\n",
                   a.adLoadDelay, a.adMaxCacheCount, a.adLoopIntervalTime, a.adRequestTimeOut, a.adRetryCount,
                   a.adRequestMinInterval);
        fmt::print("banner refresh every {} ms\n", a.bannerSwitchTime);
    }
    if (c.mAdCountCtl) {
        const auto& n = *c.mAdCountCtl;
        fmt::print("interstitial pacing: {} (at most {} a day, {} ms apart; recommended apps {} ms apart)\n",
                   n.exe == 1 ? "on" : "off", n.fullAdCount, n.fullAdInterval, n.recommendAdInterval);
    }
    std::size_t full = 0, custom = 0;
    // find() is used because the configuration is const and operator[] would need to insert; a
    // type with no entry keeps the count at 0.
    if (auto it = c.mRecommendDictionary.find(RecommendType::Full); it != c.mRecommendDictionary.end())
        full = it->second.size();
    if (auto it = c.mRecommendDictionary.find(RecommendType::Custom); it != c.mRecommendDictionary.end())
        custom = it->second.size();
    // A missing control section counts as switched off, as does an exe other than 1.
    fmt::print("recommended apps: {} full-screen, {} custom{}\n", full, custom,
               c.mRecommendCtrl && c.mRecommendCtrl->exe == 1 ? "" : " (switched off)");
    if (c.mLogCtrl && c.mLogCtrl->testMode == 1) fmt::print("test mode: on\n");
}

void AddCheck(CLI::App& app, int& status) {
    auto* cmd = app.add_subcommand("check", "Validate a stored-form configuration file and summarise it");
    // The callback shares these with the options and fires inside app.parse, when this function
    // has long returned.
    auto file = std::make_shared<std::string>();
    auto strict = std::make_shared<bool>(false);
    cmd->add_option("FILE", *file, "stored-form configuration (android_config.json)")->required();
    cmd->add_flag("--strict", *strict, "treat warnings (formats left without ad units) as failures");
    cmd->callback([file, strict, &status] {
        StoredFormResult result = AdConfigSerializer::ReadFile(*file);
        // Leaving here is what makes the dereference of result.config below valid.
        if (!result.ok()) {
            fmt::print("{}: refused\n", *file);
            PrintProblems("problem", result.problems);
            status = kRefused;
            return;
        }
        // ParseIds() and ParseRecommendJson() fill in this copy; `result` stays around for its
        // problems and notes.
        AdConfig parsed = *result.config;  // the game parses the lists after reading
        parsed.ParseIds();
        try {
            parsed.ParseRecommendJson(AdConfig::InstallCheckHost{});
        } catch (const AdConfigError& e) {
            // A recommended-apps error is added to the read problems, so a file that read well is
            // still refused below.
            result.problems.push_back({"recommend_json", e.what()});
        }
        // Must come after ParseIds(); before it, each enabled format would look as if it had no ad
        // units.
        const auto warnings = Warnings(parsed);
        if (!result.problems.empty()) {
            fmt::print("{}: refused\n", *file);
            PrintProblems("problem", result.problems);
            status = kRefused;
            return;
        }
        fmt::print("{}: ok\n", *file);
        PrintSummary(parsed);
        PrintProblems("note", result.notes);
        PrintProblems("warning", warnings);
        // --strict changes just the exit status: with one warning the same text is printed, and
        // the status is 1 instead of 0.
        status = (*strict && !warnings.empty()) ? kRefused : kOk;
    });
}

void AddFromServer(CLI::App& app, int& status) {
    auto* cmd = app.add_subcommand("from-server", "Read a server-form answer and print the stored form");
    auto file = std::make_shared<std::string>();
    cmd->add_option("FILE", *file, "server answer (JSON object of {key=value} section strings)")->required();
    cmd->callback([file, &status] {
        // A server answer is held to the limit of the web request that fetches it.
        const LocalFile::ReadResult text = LocalFile::Read(*file, WebRequest::kDefaultMaxBodyBytes);
        if (!text.ok()) {
            fmt::print(stderr, "{}: cannot read: {}\n", *file, text.error);
            status = kRefused;
            return;
        }
        try {
            // There are two ways to fail: an empty result when the answer holds no configuration,
            // and an AdConfigError when it cannot be accepted. Both end in status 1 with the
            // message on standard error.
            std::optional<AdConfig> config = WorkerTaskParse::ParseJson(text.bytes);
            if (!config) {
                fmt::print(stderr, "{}: the answer holds no configuration (empty or null); the game keeps its own\n",
                           *file);
                status = kRefused;
                return;
            }
            // Standard output carries the stored form alone, so it can be redirected straight into
            // a file.
            fmt::print("{}\n", AdConfigSerializer::Write(*config));
            status = kOk;
        } catch (const AdConfigError& e) {
            fmt::print(stderr, "{}: refused: {}\n", *file, e.what());
            status = kRefused;
        }
    });
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Checks and converts Velomark ad configurations"};
    // A call without a subcommand thereby becomes a parse error and ends with status 2.
    app.require_subcommand(1);
    // The callbacks write to this through a reference, so it has to stay alive until parse() is
    // done.
    int status = kOk;
    AddCheck(app, status);
    AddFromServer(app, status);
    AddWeekPlan(app, status);
    try {
        // The chosen subcommand's callback runs inside parse(), so `status` is final once this
        // returns.
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // A request for help also arrives as a ParseError, with exit code 0. Other codes are
        // folded into 2, which keeps 1 for refused files.
        return app.exit(e) == 0 ? 0 : 2;
    }
    return status;
}
