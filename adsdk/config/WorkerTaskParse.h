#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "adsdk/config/AdConfig.h"

namespace VelomarkAds {

// The reading half of the configuration refresh worker: turning a server answer into an
// AdConfig. Static and free of engine state, so tools and fuzzers use it directly; the worker
// component (WorkerTask) derives from this class, which is how WorkerTask::ParseJson reaches
// these members. Pure functions apart from the installed-app check that `host` runs.
class WorkerTaskParse {
public:
    // Reads the server form. None when the document is empty or null. Throws AdConfigError
    // when the document is not JSON, a member is an object or an array, a section string
    // breaks the brace parse, or its recommended apps are not a JSON array of apps.
    // Recommended apps go through AdConfig::ParseRecommendJson(host); mVersion stays 0.
    static std::optional<AdConfig> ParseJson(std::string_view json, const AdConfig::InstallCheckHost& host = {});

    // Reads one section string of {key=value} groups: keys and values trimmed, a later key
    // replacing an earlier one, groups without a key skipped. Throws AdConfigError when a "}"
    // comes before the first "{" at a position above 0.
    static std::map<std::string, std::string> ConvertToDictionary(std::string_view value);

    // The integer rule of the server form: decimal with optional sign and surrounding spaces;
    // text that does not parse or does not fit 32 bits gives 0.
    static int ParseInt(std::string_view text);
};

}  // namespace VelomarkAds
