/*
 * Runs the ad configuration readers and the country-answer reader on arbitrary text and checks
 * what they accept, not only that they return. An accepted configuration is written to its stored
 * form, read back and compared, so reader and writer are tested against each other. A thrown
 * AdConfigError counts as a refusal; a broken property aborts.
 */
#include "tests/fuzz/FuzzEntries.h"

#include <cstdlib>
#include <string_view>

#include "adsdk/config/AdConfigSerializer.h"
#include "adsdk/config/CountryIp.h"
#include "adsdk/config/WorkerTaskParse.h"

namespace VelomarkAds::Fuzz {
namespace {
std::string_view Text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}
// A property that must hold for any input; abort() makes the fuzzer report it.
void Require(bool ok) {
    if (!ok) std::abort();
}
}  // namespace

void ParseJson(const std::uint8_t* data, std::size_t size) {
    try {
        std::optional<AdConfig> config = WorkerTaskParse::ParseJson(Text(data, size));
        if (!config) return;
        // Whatever was accepted must survive the stored form unchanged.
        const StoredFormResult back = AdConfigSerializer::Read(AdConfigSerializer::Write(*config));
        Require(back.ok() && back.config->Equals(*config));
    } catch (const AdConfigError&) {
        // refused: fine
    }
}

void ConvertToDictionary(const std::uint8_t* data, std::size_t size) {
    try {
        for (const auto& [key, value] : WorkerTaskParse::ConvertToDictionary(Text(data, size))) {
            Require(key.find('}') == std::string::npos && value.find('}') == std::string::npos);
        }
    } catch (const AdConfigError&) {
    }
}

void StoredForm(const std::uint8_t* data, std::size_t size) {
    const StoredFormResult r = AdConfigSerializer::Read(Text(data, size));
    // Holds both ways: a refusal names at least one problem, and a success reports none.
    Require(r.ok() == r.problems.empty());
    if (!r.ok()) return;
    AdConfig config = *r.config;
    // Both parse steps change the config, so the round trip below covers that later state too,
    // even when the second one throws.
    config.ParseIds();
    try {
        config.ParseRecommendJson(AdConfig::InstallCheckHost{});
    } catch (const AdConfigError&) {
    }
    const StoredFormResult back = AdConfigSerializer::Read(AdConfigSerializer::Write(config));
    Require(back.ok() && back.config->Equals(config));
}

void CountryAnswer(const std::uint8_t* data, std::size_t size) {
    const std::optional<std::string> code = CountryIp::CodeFromAnswer(Text(data, size));
    if (!code) return;
    // Explicit ranges, because isalpha depends on the locale and is undefined for negative char
    // values.
    auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    Require(code->size() == 2 && letter((*code)[0]) && letter((*code)[1]));
    Require(size <= CountryIp::kMaxAnswerBytes);
}

}  // namespace VelomarkAds::Fuzz
