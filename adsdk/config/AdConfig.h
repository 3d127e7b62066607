#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "adsdk/api/RecommendType.h"
#include "engine/core/Routine.h"

class Behaviour;
class Image;

namespace VelomarkAds {

// A configuration text (stored form, server form or recommended-app list) that cannot be read.
// The message says what is wrong and where.
class AdConfigError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Shared by the five format sections; each section is its own class (BannerCtrl is never equal
// to an NgsCtrl), so the typed Equals only takes the same class.
template <class Self>
struct FormatCtrlBase {
    int exe = 0;                   // switch for the format
    int admob = 0;                 // share of the ads network; enabled needs exe == 1 and admob > 0
    int adMaxCacheCount = 2;       // loaded ads kept
    int adLoopIntervalTime = 30;   // seconds before a new pass over the ad unit list
    int adRequestTimeOut = 30;     // seconds before a pending request counts as timed out
    int adRetryCount = 1000;       // maximum number of failed passes
    int adRequestMinInterval = 1;  // minimum seconds between two requests of one ad unit

    bool IsEnabled() const { return exe == 1 && admob > 0; }
    bool Equals(const Self& o) const {
        return exe == o.exe && admob == o.admob && adMaxCacheCount == o.adMaxCacheCount &&
               adLoopIntervalTime == o.adLoopIntervalTime && adRequestTimeOut == o.adRequestTimeOut &&
               adRetryCount == o.adRetryCount && adRequestMinInterval == o.adRequestMinInterval;
    }
    bool Equals(const Self* o) const { return o != nullptr && (o == this || Equals(*o)); }
};

// The sections of AdConfig (reached as AdConfig::AdCtrl and so on). Defined outside the class
// so that they are complete types before AdConfig holds them in std::optional.
namespace AdConfigSections {

// The global section.
struct AdCtrl {
    int adLoadDelay = 0;                     // seconds load requests are deferred after start
    int adMaxCacheCount = 2;                 // loaded ads kept per format (format default)
    int adSilent = 0;                        // seconds of silence after the first run
    int adForChildrenEnable = 0;             // switch: child-directed requests, rating G
    int adLoopIntervalTime = 30;             // seconds
    int adRequestTimeOut = 30;               // seconds
    int adRetryCount = 1000;                 // failed passes
    int adRequestMinInterval = 1;            // seconds
    int bannerSwitchTime = 30000;            // milliseconds between banner refreshes
    int bannerAutoRefreshMaxWaiteTime = 35;  // carried and compared only

    bool Equals(const AdCtrl& o) const;
    bool Equals(const AdCtrl* o) const { return o != nullptr && (o == this || Equals(*o)); }
};
struct BannerCtrl : FormatCtrlBase<BannerCtrl> {};
struct NgsCtrl : FormatCtrlBase<NgsCtrl> {};
struct VideoCtrl : FormatCtrlBase<VideoCtrl> {};
struct OpenAdsCtrl : FormatCtrlBase<OpenAdsCtrl> {};
struct RewardFullCtrl : FormatCtrlBase<RewardFullCtrl> {};

struct RecommendCtrl {
    int exe = 0;         // switch for recommended-app ads
    int enable = 0;      // carried and compared only
    int showRandom = 0;  // switch: a random app instead of the first

    bool Equals(const RecommendCtrl& o) const;
    bool Equals(const RecommendCtrl* o) const { return o != nullptr && (o == this || Equals(*o)); }
};

struct AdCountCtl {
    int exe = 0;                     // switch for the interstitial limits
    int fullAdCount = 0;             // interstitials per day
    int fullAdInterval = 0;          // milliseconds between two interstitials
    int recommendAdInterval = 1000;  // milliseconds between two recommended-app ads
    int lastFullShowCount = 0;       // run-time copy from the preference store; not compared
    int lastDay = 0;                 // run-time copy from the preference store; not compared

    bool Equals(const AdCountCtl& o) const;
    bool Equals(const AdCountCtl* o) const { return o != nullptr && (o == this || Equals(*o)); }
};

// One switch per analytics category: 0 suppresses the category's events.
struct LogCtrl {
    int adConfig = 0;
    int adError = 0;
    int adRequest = 0;
    int adClick = 0;
    int adLoaded = 0;
    int adImpression = 0;
    int referError = 0;
    int testMode = 0;  // not a category: 1 puts the ad layer into test mode
    int adPosition = 1;
    int adPositionFull = 1;
    int adPositionVideo = 1;
    int adStatistics = 0;
    int adTotalChance = 0;
    int adTotalImpression = 0;
    int adInitStatus = 1;
    int adNetWorkStatus = 1;
    int adCustomErrorStatus = 0;

    bool Equals(const LogCtrl& o) const;
    bool Equals(const LogCtrl* o) const { return o != nullptr && (o == this || Equals(*o)); }
};

struct IdPosition {
    std::string name;              // the part after the comma; informational
    std::vector<std::string> ids;  // ad unit identifiers, in the order written
};

// One ordered list of ad unit identifiers.
struct BaseAdIds {
    int count = 0;                         // carried and compared only
    std::optional<std::string> pos1;       // "A;B,name"; none by default
    std::optional<IdPosition> idPosition;  // parsed form; none until ParsePosIds succeeds

    // Parses pos1 into idPosition; leaves idPosition as it was when pos1 does not parse.
    void ParsePosIds();
    // count and pos1 only (not idPosition).
    bool Equals(const BaseAdIds& o) const;
    bool Equals(const BaseAdIds* o) const { return o != nullptr && (o == this || Equals(*o)); }
};

// One recommended app. Shared between the parsed list and the lists of
// mRecommendDictionary (an app may sit in both), so run-time fields set through one are
// seen through the others.
struct RecommendBean {
    std::string appName;
    std::string appId;  // package identifier: store link target, installed-app check
    std::string iosId;
    std::string title;
    std::string subTitle;
    std::string callToAction;
    std::string customPic;                                        // web address
    std::string icon;                                             // web address
    std::string fullPic;                                          // web address
    bool isFull = false;                                          // belongs to the full-screen list
    bool isUnity = false;                                         // belongs to the custom list
    std::string linkUrl;                                          // store link; built when empty
    bool isInstall = false;                                       // run-time: installed on this device
    std::map<RecommendImgType, std::shared_ptr<Image>> textures;  // run-time pictures

    const std::string& GetPlatformAppId() const { return appId; }
};
using RecommendList = std::vector<std::shared_ptr<RecommendBean>>;

}  // namespace AdConfigSections

// The in-memory ad configuration. Every section is created with its defaults, so a fresh
// AdConfig never lacks one; a stored file may still null a section out ("ad_ctrl": null),
// which is why sections are optional. Not thread-safe: owned and changed on the main thread;
// other threads only read a configuration that is no longer being changed.
class AdConfig {
public:
    using AdCtrl = AdConfigSections::AdCtrl;
    using BannerCtrl = AdConfigSections::BannerCtrl;
    using NgsCtrl = AdConfigSections::NgsCtrl;
    using VideoCtrl = AdConfigSections::VideoCtrl;
    using OpenAdsCtrl = AdConfigSections::OpenAdsCtrl;
    using RewardFullCtrl = AdConfigSections::RewardFullCtrl;
    using RecommendCtrl = AdConfigSections::RecommendCtrl;
    using AdCountCtl = AdConfigSections::AdCountCtl;
    using LogCtrl = AdConfigSections::LogCtrl;
    using IdPosition = AdConfigSections::IdPosition;
    using BaseAdIds = AdConfigSections::BaseAdIds;
    using RecommendBean = AdConfigSections::RecommendBean;
    using RecommendList = AdConfigSections::RecommendList;

    // Settings of the store links built for apps without a linkUrl.
    struct StoreLinkSettings {
        std::string referrerHost = "www.velomark.com";
        // Empty: the running app's package identifier (Application::identifier()).
        std::string packageName;
    };
    static StoreLinkSettings& LinkSettings();

    // The installed-app check over one list, one app per step. The engine routine
    // (CheckAppIsInstall) steps it once per frame; tools and tests may step it themselves.
    class InstallCheck {
    public:
        explicit InstallCheck(RecommendList list) : mList(std::move(list)) {}
        // Queries the next app; returns whether apps remain.
        bool Step();
        bool Done() const { return mNext >= mList.size(); }

    private:
        RecommendList mList;
        std::size_t mNext = 0;
    };

    AdConfig();

    // ParsePosIds() on each of the ten identifier sets that is present.
    void ParseIds();

    // Starts the installed-app check over a parsed list; see CheckOn.
    using InstallCheckHost = std::function<void(RecommendList)>;

    // Reads mRecommendJson (a JSON array of apps), builds missing store links and appends the
    // apps to mRecommendDictionary, then starts the installed-app check on `component` (the
    // first app is queried before this returns, the next one each frame). Throws AdConfigError
    // when the text is not such an array.
    void ParseRecommendJson(Behaviour& component);
    // The same with the check handed to `host`; an empty host skips the check (tools).
    void ParseRecommendJson(const InstallCheckHost& host);
    // As above without any check, returning the parsed list.
    RecommendList ParseRecommendList();
    // The routine that runs an InstallCheck one app per frame.
    static Routine CheckAppIsInstall(RecommendList list);
    // A host that runs CheckAppIsInstall on `component` (which must outlive the call).
    static InstallCheckHost CheckOn(Behaviour& component);

    // The identifiers of the test set when isTest, else of the live set; none when that set or
    // its parsed form is missing.
    std::optional<std::vector<std::string>> GetAdmobFullAdIds(bool isTest) const;
    std::optional<std::vector<std::string>> GetAdmobVideoAdIds(bool isTest) const;
    std::optional<std::vector<std::string>> GetAdmobBannerAdIds(bool isTest) const;
    std::optional<std::vector<std::string>> GetAdmobOpenAdIds(bool isTest) const;
    std::optional<std::vector<std::string>> GetAdmobRewardFullAdIds(bool isTest) const;

    // Sections, id sets and mRecommendJson; not mVersion nor mRecommendDictionary.
    bool Equals(const AdConfig& other) const;
    bool Equals(const AdConfig* other) const { return other != nullptr && (other == this || Equals(*other)); }

    // The ten identifier sets in declaration order (live five, then test five), with their keys.
    struct IdsSlot {
        const char* key;
        std::optional<BaseAdIds> AdConfig::*member;
    };
    static const std::vector<IdsSlot>& IdsSlots();

    std::optional<AdCtrl> mAdCtrl;
    std::optional<BannerCtrl> mBannerCtrl;
    std::optional<NgsCtrl> mNgsCtrl;
    std::optional<VideoCtrl> mVideoCtrl;
    std::optional<RecommendCtrl> mRecommendCtrl;
    std::optional<OpenAdsCtrl> mOpenAdsCtrl;
    std::optional<RewardFullCtrl> mRewardFullCtrl;
    std::optional<AdCountCtl> mAdCountCtl;
    std::optional<LogCtrl> mLogCtrl;
    std::optional<BaseAdIds> mAdmobPositionFullIds;
    std::optional<BaseAdIds> mAdmobPositionVideoIds;
    std::optional<BaseAdIds> mAdmobPositionBannerIds;
    std::optional<BaseAdIds> mAdmobPositionOpenAdIds;
    std::optional<BaseAdIds> mAdmobPositionRewardFullAdIds;
    std::optional<BaseAdIds> mAdmobPositionFullIdsTest;
    std::optional<BaseAdIds> mAdmobPositionVideoIdsTest;
    std::optional<BaseAdIds> mAdmobPositionBannerIdsTest;
    std::optional<BaseAdIds> mAdmobPositionOpenAdIdsTest;
    std::optional<BaseAdIds> mAdmobPositionRewardFullAdIdsTest;
    std::optional<std::string> mRecommendJson;  // JSON array of apps, as text
    int mVersion = 0;
    std::map<RecommendType, RecommendList> mRecommendDictionary;  // derived; see ParseRecommendJson
};

}  // namespace VelomarkAds
