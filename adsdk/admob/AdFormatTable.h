#pragma once

// Internal to adsdk/admob: the one table of what differs between the five ad formats. The
// waterfall, the list rebuild and the show path are written once and read their format's row.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "adsdk/admob/AdLoadState.h"
#include "adsdk/api/AdFormat.h"
#include "adsdk/api/AdType.h"
#include "adsdk/config/AdConfig.h"

namespace VelomarkAds {

class AdMobAd;
class AdUnitRecord;
struct AdUnitRequest;

// The load settings of one format's control block.
struct LoadSettings {
    std::int32_t adMaxCacheCount = 0;
    std::int32_t adLoopIntervalTime = 0;
    std::int32_t adRequestTimeOut = 0;
    std::int32_t adRetryCount = 0;
    std::int32_t adRequestMinInterval = 0;
};

// What a list rebuild does with an idle record it drops.
enum class IdleCleanup {
    DestroyAd,         // destroy the ad object and clear the reference
    KeepAd,            // leave the reference
    DropReference,     // clear the reference, do not destroy
    DestroyIfUnshown,  // banner: destroy unless it is on screen (flagged, or displayed by the helper)
};

// The ads SDK side of one format (AdMobAd_Sdk.cpp): the typed list, the ad object, its events.
struct AdFormatPort {
    std::size_t (*size)(const AdMobAd&);
    AdUnitRecord* (*at)(const AdMobAd&, std::size_t);
    std::shared_ptr<AdUnitRecord> (*shared)(const AdMobAd&, std::size_t);
    void (*append)(AdMobAd&, const std::shared_ptr<AdUnitRecord>&);
    // A new record of the format's class; the new list stored as the format's list.
    std::shared_ptr<AdUnitRecord> (*make)(AdMobAd&);
    void (*store)(AdMobAd&, std::vector<std::shared_ptr<AdUnitRecord>>&&);
    // Creates the ad object for the request's record, subscribes its events and loads it.
    void (*load)(AdMobAd&, const std::shared_ptr<AdUnitRequest>&);
    // The SDK's show of the record's ad; throws when the record has no ad object.
    void (*show)(AdMobAd&, const std::shared_ptr<AdUnitRequest>&);
    // Lets go of the record's ad object as `cleanup` says; its events are unsubscribed first
    // (except a banner the helper still displays).
    void (*release)(AdUnitRecord&, IdleCleanup cleanup);
};

// One format's row.
struct AdFormatRow {
    const char* tag;  // names its crash-report places: "AdMobAd.On" + tag + "Loaded"
    AdFormat format;
    const AdType* fixedType;  // the type of every response (rewarded interstitial), else null
    bool fullScreen;
    bool rewarded;

    // The adapter's fields of the format.
    bool AdMobAd::*enabled;
    std::unique_ptr<AdLoadState> AdMobAd::*loadState;
    std::map<std::string, std::int64_t> AdMobAd::*lastRequestTimes;
    std::string AdMobAd::*placementName;  // null for the banner
    std::optional<LoadSettings> (*settings)(const AdConfig&);
    std::optional<std::vector<std::string>> (AdConfig::*ids)(bool isTest) const;

    // Waterfall.
    const char* networkAction;  // "请求FULL": action of the network-state report
    const char* cycleRestartText;
    const char* timeoutText;
    bool retryStopsAfterExceeding;  // stops when mRetryCount > adRetryCount (else >=)
    const char* beforeRequestText;  // followed by the index; null: none
    bool reportsFirstLoadFailure;   // UploadFirstLoadAdStates(id, false) on a failed load
    const char* customLoadError;    // custom error label of a load without an ad object; null: none
    const char* customFailError;
    bool stampsLoadedTime;
    bool successResetsIndex;
    bool failedLoadHandlerResetsIndex;  // a load-success handler that throws also sets the index to 0
    bool failureRaisesIndexFirst;       // the index moves before the listener hears of the failure
    const char* successText;
    const char* failNextText;
    bool failNextAddsMessage;
    const char* cycleEndText;

    // Lists.
    const char* reuseLogPrefix;
    IdleCleanup idleCleanup;

    // Showing.
    const char* showLabel;  // "显示_FULL"; null: not a shown format
    const char* placementCategory;
    const char* closeText;
    const char* failedShowText;
    const char* paidPrefix;  // null: paid events not subscribed

    const AdFormatPort* port;
};

extern const AdFormatRow kFullRow;
extern const AdFormatRow kVideoRow;
extern const AdFormatRow kBannerRow;
extern const AdFormatRow kOpenRow;
extern const AdFormatRow kRewardFullRow;

// The rows in the order of the first build of the lists.
inline const AdFormatRow* const kBuildOrder[] = {&kBannerRow, &kFullRow, &kVideoRow, &kOpenRow, &kRewardFullRow};
// The rows in the order of a rebuild.
inline const AdFormatRow* const kRebuildOrder[] = {&kFullRow, &kVideoRow, &kBannerRow, &kOpenRow, &kRewardFullRow};

}  // namespace VelomarkAds
