/*
 * Keeps three maps of texts (defaults, last fetched, active) and answers GetValue from the active
 * one first, then from the defaults. Calls that finish later put their work into a Dispatcher, an
 * engine system that runs posted work and then checks the open web requests before each update. A
 * fetch fills only the fetched map, and ActivateAsync copies that to the active one. ConfigValue
 * turns the text into a bool, integer or double when it is read.
 */
#include "platform/remoteconfig/RemoteConfig.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Clock.h"
#include "engine/core/Engine.h"
#include "engine/core/EngineSystem.h"
#include "engine/services/WebRequest.h"

namespace RemoteConfig {
namespace {

std::string Lower(std::string s) {
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which a
    // plain char can give for non-ASCII bytes.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Completions and fetches waiting for the next frame; polled before Update.
class Dispatcher final : public EngineSystem {
public:
    struct Fetch {
        std::unique_ptr<WebRequest> request;
        std::function<void(const WebRequest&)> done;
    };
    std::vector<std::function<void()>> posted;
    std::vector<Fetch> fetches;

    void BeforeUpdate() override {
        std::vector<std::function<void()>> now;
        // Swapping the list out first means work that posts again is run in the next frame and
        // does not change the vector being walked.
        now.swap(posted);
        for (auto& work : now) work();
        for (std::size_t i = 0; i < fetches.size();) {
            if (!fetches[i].request->isDone()) {
                ++i;
                continue;
            }
            // Moved out and erased before the call, because done may start another fetch and so
            // reallocate the vector. The index stays put, as the next entry has moved into this
            // place.
            Fetch fetch = std::move(fetches[i]);
            fetches.erase(fetches.begin() + static_cast<std::ptrdiff_t>(i));
            fetch.done(*fetch.request);
        }
    }
};

Dispatcher& TheDispatcher() {
    // Installed on first use, and again after Engine::ResetForTests (which drops the systems).
    if (Dispatcher* existing = Engine::GetSystem<Dispatcher>()) return *existing;
    return *Engine::AddSystem(std::make_unique<Dispatcher>(), 50);
}

}  // namespace

std::string DefaultText(const DefaultValue& value) {
    return std::visit(
        [](const auto& v) -> std::string {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::string>) return v;
            else if constexpr (std::is_same_v<T, bool>) return v ? "true" : "false";
            else return nlohmann::json(v).dump();
        },
        value);
}

bool ConfigValue::BooleanValue() const {
    const std::string t = Lower(text_);
    return t == "true" || t == "1" || t == "yes" || t == "on";
}

std::int64_t ConfigValue::LongValue() const {
    std::int64_t v = 0;
    // Trying the integer first keeps large values exact: 9007199254740993 would be rounded as a
    // double. "3.0" stops at the point, goes on to the double reading and gives 3, while "2.5"
    // gives 0.
    auto [end, ec] = std::from_chars(text_.data(), text_.data() + text_.size(), v);
    if (ec == std::errc() && end == text_.data() + text_.size()) return v;
    const double d = DoubleValue();
    // The limit lies just below 2^63, beyond which the cast would be undefined.
    return std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.2e18 ? static_cast<std::int64_t>(d) : 0;
}

double ConfigValue::DoubleValue() const {
    double v = 0;
    auto [end, ec] = std::from_chars(text_.data(), text_.data() + text_.size(), v);
    // The whole text must be used up, so "2.5x" and " 2.5" both give 0.0.
    return ec == std::errc() && end == text_.data() + text_.size() ? v : 0.0;
}

RemoteConfigSdk& RemoteConfigSdk::DefaultInstance() {
    static RemoteConfigSdk sdk;
    return sdk;
}

void RemoteConfigSdk::ResetForTests() {
    // The source address outlives the reset, while the CA file path is cleared with the rest.
    const std::string url = url_;
    *this = RemoteConfigSdk();
    url_ = url;
}

void RemoteConfigSdk::Post(std::function<void()> work) { TheDispatcher().posted.push_back(std::move(work)); }

void RemoteConfigSdk::SetDefaultsAsync(const std::map<std::string, DefaultValue>& defaults,
                                       std::function<void()> done) {
    std::map<std::string, std::string> texts;
    for (const auto& [key, value] : defaults) texts[key] = DefaultText(value);
    Post([this, texts = std::move(texts), done = std::move(done)]() mutable {
        // The new set replaces the old one as a whole; keys missing from it lose their default.
        defaults_ = std::move(texts);
        if (done) done();
    });
}

void RemoteConfigSdk::FetchAsync(std::chrono::seconds cacheExpiration, std::function<void(TaskStatus)> done) {
    const auto now = Clock::Get().Now();
    auto finish = [this, done](LastFetchStatus status, FetchFailureReason reason, TaskStatus task) {
        info_.lastFetchStatus = status;
        // The reason is stored only on a failure, so after a later success Info() still holds the
        // older one.
        if (status == LastFetchStatus::Failure) info_.lastFetchFailureReason = reason;
        if (done) done(task);
    };
    // hasFetched_ keeps the unset fetchTime from counting as a fetch. With an expiration of 3600
    // s, an age of 3599 s is answered from the cache and one of 3600 s fetches again; 0 asks for a
    // new fetch.
    if (hasFetched_ && now - info_.fetchTime < cacheExpiration) {
        Post([finish] { finish(LastFetchStatus::Success, FetchFailureReason::Invalid, TaskStatus::RanToCompletion); });
        return;
    }
    if (info_.lastFetchStatus == LastFetchStatus::Failure &&
        info_.lastFetchFailureReason == FetchFailureReason::Throttled && now < info_.throttledEndTime) {
        Post([finish] { finish(LastFetchStatus::Failure, FetchFailureReason::Throttled, TaskStatus::Faulted); });
        return;
    }
    info_.lastFetchStatus = LastFetchStatus::Pending;
    std::unique_ptr<WebRequest> request = WebRequest::Get(url_);
    request->SetTimeout(10);
    if (!caFile_.empty()) request->SetCaFile(caFile_);
    request->SendWebRequest();
    TheDispatcher().fetches.push_back(
        {std::move(request), [this, finish](const WebRequest& r) {
             // Tested before the general result so that throttling gets its own reason and end
             // time.
             if (r.responseCode() == 429) {
                 info_.throttledEndTime = Clock::Get().Now() + std::chrono::seconds(60);
                 return finish(LastFetchStatus::Failure, FetchFailureReason::Throttled, TaskStatus::Faulted);
             }
             if (r.result() != WebRequest::Result::Success) {
                 return finish(LastFetchStatus::Failure, FetchFailureReason::Error, TaskStatus::Faulted);
             }
             const nlohmann::json doc = nlohmann::json::parse(r.text(), nullptr, false);
             if (doc.is_discarded() || !doc.is_object()) {
                 return finish(LastFetchStatus::Failure, FetchFailureReason::Invalid, TaskStatus::Faulted);
             }
             // Collected aside, so a null or nested value found halfway leaves the earlier fetched
             // values as they were.
             std::map<std::string, std::string> values;
             for (const auto& [key, value] : doc.items()) {
                 if (value.is_string()) values[key] = value.get<std::string>();
                 else if (value.is_primitive() && !value.is_null()) values[key] = value.dump();
                 else return finish(LastFetchStatus::Failure, FetchFailureReason::Invalid, TaskStatus::Faulted);
             }
             fetched_ = std::move(values);
             hasFetched_ = true;
             // The age counts from the arrival of the answer, not from the call.
             info_.fetchTime = Clock::Get().Now();
             finish(LastFetchStatus::Success, FetchFailureReason::Invalid, TaskStatus::RanToCompletion);
         }});
}

void RemoteConfigSdk::ActivateAsync(std::function<void(bool)> done) {
    Post([this, done = std::move(done)] {
        // Compared before the copy below, which would make both maps equal. Posted work runs
        // before finished requests are looked at, so activate from the fetch's done to get that
        // fetch's values.
        const bool changed = hasFetched_ && fetched_ != active_;
        if (hasFetched_) active_ = fetched_;
        if (done) done(changed);
    });
}

ConfigValue RemoteConfigSdk::GetValue(const std::string& key) const {
    // A remote value wins even when its text is empty; a key in neither map gives an empty text
    // with StaticValue.
    if (auto it = active_.find(key); it != active_.end()) return {it->second, ValueSource::RemoteValue};
    if (auto it = defaults_.find(key); it != defaults_.end()) return {it->second, ValueSource::DefaultValue};
    return {};
}

}  // namespace RemoteConfig
