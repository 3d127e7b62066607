/*
 * Adds the subcommand that reads a weekly notification plan and prints it back. Registration only
 * binds the options and a callback; the work happens when the command line is parsed, where the
 * plan is read, written out, counted and passed to Notes. A plan that cannot be read sets the
 * refused status, while notes leave the status at success.
 */
#include "tools/adconfig/WeekPlan.h"

#include <fmt/format.h>

#include <map>

#include "adsdk/notification/IosLocalWeekNotification.h"
#include "adsdk/notification/PlanFormatError.h"
#include "adsdk/notification/Serialize.h"
#include "engine/core/LocalFile.h"

using namespace VelomarkAds;

namespace {

constexpr int kOk = 0;
constexpr int kRefused = 1;

// Findings that do not stop a plan from reading but that a scheduler would trip over: times
// that are not on a clock face, and one identity used for two messages.
std::vector<std::string> Notes(const IosLocalWeekNotification& plan) {
    std::vector<std::string> notes;
    std::map<std::int32_t, std::string> firstUse;  // identifier -> where it was first seen
    for (const auto& day : IosLocalWeekNotification::Weekdays) {
        // Each weekday entry carries a member pointer, which picks that day's list out of `plan`;
        // a day without a list is skipped.
        const auto& list = plan.*day.list;
        if (!list) continue;
        for (std::size_t i = 0; i < list->size(); ++i) {
            const Day& m = (*list)[i];
            const std::string where = fmt::format("{}[{}]", day.key, i);
            if (m.Hour < 0 || m.Hour > 23 || m.Minute < 0 || m.Minute > 59 || m.Second < 0 || m.Second > 59)
                notes.push_back(
                    fmt::format("{}: due at {}:{}:{}, which is not a time of day", where, m.Hour, m.Minute, m.Second));
            // emplace keeps an existing entry, so later uses name the first one: if monday[0],
            // tuesday[1] and friday[0] share an identifier, both later notes point to monday[0].
            auto [it, fresh] = firstUse.emplace(m.Identifier, where);
            if (!fresh)
                notes.push_back(fmt::format("{}: identifier {} is also used by {}", where, m.Identifier, it->second));
        }
    }
    return notes;
}

}  // namespace

void AddWeekPlan(CLI::App& app, int& status) {
    auto* cmd = app.add_subcommand("week-plan", "Read a weekly notification plan and print it in its written form");
    // Shared between the option and the callback, which runs after this function has returned.
    // `status` is held by reference, so the caller's variable must outlive the parse.
    auto file = std::make_shared<std::string>();
    // -1 selects the one-line form; the range check covers values given on the command line, so it
    // is reached just by leaving the option out.
    auto indent = std::make_shared<int>(-1);
    cmd->add_option("FILE", *file, "plan (JSON object with the keys monday ... sunday)")->required();
    cmd->add_option("--indent", *indent, "pretty-print with N spaces per level (default: one line, as written)")
        ->check(CLI::Range(0, 16));
    cmd->callback([file, indent, &status] {
        const LocalFile::ReadResult text = LocalFile::Read(*file, IosLocalWeekNotification::kMaxPlanBytes);
        if (!text.ok()) {
            fmt::print(stderr, "{}: cannot read: {}\n", *file, text.error);
            status = kRefused;
            return;
        }
        try {
            const IosLocalWeekNotification plan = IosLocalWeekNotification::FromJson(text.bytes);
            // A copy, so the indent chosen here does not change the shared settings.
            JsonSettings layout = Converter::Settings;
            layout.indent = *indent;
            fmt::print("{}\n", Serialize::ToJson(plan, layout));
            std::size_t messages = 0, days = 0;
            for (const auto& day : IosLocalWeekNotification::Weekdays) {
                // A day whose list is present but empty is not counted, the same as a day without
                // one.
                if (const auto& list = plan.*day.list; list && !list->empty()) {
                    ++days;
                    messages += list->size();
                }
            }
            // Findings go to standard error so standard output stays the plan alone.
            fmt::print(stderr, "{}: ok, {} messages on {} days\n", *file, messages, days);
            for (const std::string& note : Notes(plan)) fmt::print(stderr, "note: {}\n", note);
            status = kOk;
        } catch (const PlanFormatError& e) {
            fmt::print(stderr, "{}: refused\n", *file);
            for (const PlanProblem& p : e.Problems())
                fmt::print(stderr, "problem: {}{}{}\n", p.key, p.key.empty() ? "" : ": ", p.message);
            status = kRefused;
        }
    });
}
