// The networking half of the configuration refresh worker.
#include "adsdk/config/WorkerTask.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>

#include "adsdk/api/AdSdkConst.h"
#include "adsdk/api/PrefsUtil.h"
#include "adsdk/config/AdConfigSerializer.h"
#include "adsdk/config/AdHelperHooks.h"
#include "adsdk/utils/LanguageUtil.h"
#include "adsdk/utils/NativeUtil.h"
#include "adsdk/utils/TimeUtil.h"
#include "engine/services/Application.h"
#include "engine/services/WebRequest.h"

namespace VelomarkAds {

// Handed out by reference and read again at each use, so a value changed while the worker runs
// applies from the next request or wait.
WorkerTask::Endpoints& WorkerTask::Settings() {
    static Endpoints endpoints;
    return endpoints;
}

std::string WorkerTask::WorkingCopyPath() {
    return (std::filesystem::path(Application::persistentDataPath()) / AdSdkConst::PathFolderData /
            AdSdkConst::ConfigFileName)
        .string();
}

// The request fields are filled before the coroutine starts because BuildConfigUrl reads them.
// mCountryCode is left empty, which is what makes DoWork run the lookup.
void WorkerTask::Start() {
    mPackageName = Application::identifier();
    mVersionName = Application::version();
    try {
        mVersionCode = NativeUtil::GetVersionCode();
    } catch (const std::exception&) {
        // The engine's own number stands in when the native call throws, so the query still
        // carries a version code.
        mVersionCode = std::to_string(Application::versionCode());
    }
    mLanguageCode = LanguageUtil::Get2LetterIsoCodeFromSystemLanguage();
    mPlatformName = "android";
    StartCoroutine(DoWork());
}

std::string WorkerTask::PercentEncode(const std::string& value) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // Bytes are taken as unsigned so that c >> 4 stays within 0 to 15 as an index into hex. A
    // space (32) becomes "%20", and a two-byte UTF-8 character becomes two such groups.
    for (unsigned char c : value) {
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string WorkerTask::BuildConfigUrl() const {
    // The base address goes in unencoded, while an "&" inside a value turns into "%26" and so
    // cannot start another parameter.
    return Settings().configServer + "/config?method=get_config&app_id=" + PercentEncode(mPackageName) +
           "&version_code=" + PercentEncode(mVersionCode) + "&version_name=" + PercentEncode(mVersionName) +
           "&country_code=" + PercentEncode(mCountryCode) + "&lang_code=" + PercentEncode(mLanguageCode) +
           "&platform=" + PercentEncode(mPlatformName);
}

Routine WorkerTask::LookUpCountry() {
    {
        // A service that accepts the connection but never answers would otherwise hold the
        // worker here for the life of the process, so the lookup has a time-out too.
        std::unique_ptr<WebRequest> request = WebRequest::Get(Settings().countryService);
        request->SetTimeout(Settings().countryTimeout);
        request->SetMaxBodyBytes(CountryIp::kMaxAnswerBytes);
        if (!Settings().caFile.empty()) request->SetCaFile(Settings().caFile);
        request->SendWebRequest();
        co_await *request;
        // A body that is not a CountryIp with a two-letter code is ignored: the language
        // fallback below applies.
        if (request->result() == WebRequest::Result::Success) {
            if (std::optional<std::string> code = CountryIp::CodeFromAnswer(request->text())) mCountryCode = *code;
        }
    }
    // The fallback also ends the lookups: once the code is non-empty, from either source, DoWork
    // does not call this again.
    if (mCountryCode.empty()) mCountryCode = LanguageUtil::Get2LetterCountryCodeFromSystemLanguage();
}

void WorkerTask::HandleAnswer(const std::string& body) {
    std::optional<AdConfig> config = WorkerTaskParse::ParseJson(body, AdConfig::CheckOn(*this));
    if (!config) return;  // an answer of nothing: nothing written, nothing reloaded
    const AdHelperHooks& hooks = AdHelperHooks::Current();
    const AdConfig* running = hooks.RunningConfig();
    // The parsed form carries version 0, so the running version is put in before the write, and
    // the stored copy keeps it.
    if (running != nullptr && running->mVersion > 0 && config->mVersion <= 0) config->mVersion = running->mVersion;
    // Replaced atomically (temporary file, fsync, rename): a failed write keeps the old copy.
    std::string error;
    // The write comes before the time stamp. A failure throws here and leaves the old stamp, so
    // DoWork asks again at its next check instead of waiting out the minimum age.
    if (!AdConfigSerializer::WriteFile(WorkingCopyPath(), *config, &error)) throw std::runtime_error(error);
    PrefsUtil::SetLastConfigUpdateTime(TimeUtil::GetCurrentTimeInMills());
    if (config->Equals(running)) {
        hooks.DebugLog("ADSDK_配置 无变化");
        hooks.UpdateAdCountCtrl();
    } else {
        hooks.DebugLog("ADSDK_配置 有变化，重新load config");
        // The new file is already in place at this point, which the hook needs because it re-reads
        // the working copy.
        hooks.ReloadConfig();
    }
}

Routine WorkerTask::DoWork() {
    while (true) {
        if (mCountryCode.empty()) co_await LookUpCountry();
        co_await WaitForEndOfFrame{};

        // At most one hour since the last stored answer (a clock moved back counts as recent).
        const std::int64_t age = TimeUtil::GetCurrentTimeInMills() - PrefsUtil::LastConfigUpdateTime();
        // With the default limit of 3,600,001 ms, an age of exactly one hour (3,600,000) still
        // waits. The limit is only tested once per check interval, so the real gap between two
        // requests can be longer.
        if (age < Settings().minUpdateAgeMills) {
            co_await WaitForSeconds{Settings().checkIntervalSeconds};
            continue;
        }

        {
            // The enclosing block destroys the request and its body before the long wait at the
            // end of the round.
            std::unique_ptr<WebRequest> request = WebRequest::Get(BuildConfigUrl());
            request->SetTimeout(Settings().configTimeout);
            if (!Settings().caFile.empty()) request->SetCaFile(Settings().caFile);
            request->SendWebRequest();
            co_await *request;
            const AdHelperHooks& hooks = AdHelperHooks::Current();
            if (request->result() != WebRequest::Result::Success) {
                hooks.LogEvent(AdSdkConst::CategoryADConfig, "更新失败_域名", request->error());
            } else {
                try {
                    HandleAnswer(request->text());
                } catch (const std::exception& e) {
                    // Parse and write failures stop here, so a bad answer costs one round; an
                    // exception that left the loop would end the refreshing.
                    hooks.LogEvent(AdSdkConst::CategoryADConfig, "更新失败_json解析", e.what());
                }
            }
        }
        co_await WaitForSeconds{Settings().checkIntervalSeconds};
    }
}

}  // namespace VelomarkAds
