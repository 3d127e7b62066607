#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "adsdk/config/CountryIp.h"
#include "adsdk/config/WorkerTaskParse.h"
#include "adsdk/utils/SingletonMonoDontDestroy.h"
#include "engine/core/Routine.h"

namespace VelomarkAds {

// The configuration refresh worker: learns the country once, then asks the configuration
// server at most once an hour (tested every 300 s of game time), writes the answer as the
// working copy and tells AdAppHelper (through AdHelperHooks) whether the configuration changed.
// AdAppHelper creates it with WorkerTask::Get() at the end of its initialisation.
// One component for the life of the process; main thread only.
class WorkerTask : public SingletonMonoDontDestroy<WorkerTask>, public WorkerTaskParse {
public:
    static constexpr float kCheckIntervalSeconds = 300.0f;
    // An answer is asked for once the last stored one is more than an hour old (milliseconds).
    static constexpr std::int64_t kMinUpdateAgeMills = 3'600'001;

    // Where the worker asks. Set at start-up from ServiceSettings and the command line.
    struct Endpoints {
        std::string configServer;    // base address; "/config?method=get_config&..." is appended
        std::string countryService;  // GET without parameters, answers a CountryIp
        std::string caFile;          // PEM file of trusted certificates for https; "" = system
        // Time-outs of the two requests (the configuration request's is 20 s; tests shorten it).
        std::chrono::milliseconds configTimeout{20'000};
        std::chrono::milliseconds countryTimeout{20'000};
        // How often the worker looks (game seconds) and how old the stored answer must be before
        // it asks again (milliseconds); soak runs shorten both to refresh often.
        float checkIntervalSeconds = kCheckIntervalSeconds;
        std::int64_t minUpdateAgeMills = kMinUpdateAgeMills;
    };
    static Endpoints& Settings();

    std::string mPackageName;
    std::string mVersionName;
    std::string mVersionCode;
    std::string mLanguageCode;
    std::string mCountryCode;   // empty until the lookup; then kept for the process
    std::string mPlatformName;  // "android"

    void Start() override;

    // The refresh loop; never ends on its own.
    Routine DoWork();

    // The request address for the current fields: Settings().configServer followed by the
    // query, each value percent-encoded (RFC 3986 unreserved characters kept).
    std::string BuildConfigUrl() const;
    static std::string PercentEncode(const std::string& value);

    // Working copy: persistent folder / VelomarkAds/Data / android_config.json.
    static std::string WorkingCopyPath();

private:
    // Parse, store and compare one answer body; throws on a parse or write failure.
    void HandleAnswer(const std::string& body);
    Routine LookUpCountry();
};

}  // namespace VelomarkAds
