#pragma once

namespace VelomarkAds {

// Fixed vocabulary of the ad layer. The values are literals that stored data, analytics and the
// event bus rely on; never renumber them.
struct AdSdkConst {
    // ---- Event codes ----
    // The mEventCode of an EventBean on the event bus; the payload (mObj) is an AdNetwork for
    // codes 1 to 5 and empty otherwise.
    static constexpr int EventCodeInitAd = 0;  // configuration re-read: re-create ad objects
    static constexpr int EventCodeLoadBanner = 1;
    static constexpr int EventCodeLoadFullAd = 2;
    static constexpr int EventCodeLoadVideoAd = 3;
    static constexpr int EventCodeLoadOpenAd = 4;
    static constexpr int EventCodeLoadRewardFull = 5;
    static constexpr int EventCodeLoadRecommendCustomAd = 6;
    static constexpr int EventCodeAutoLoadAd = 7;       // self-repeating, every 1 s
    static constexpr int EventCodeAutoRefresh = 8;      // banner check, self-repeating, every 1 s
    static constexpr int EventCodeShowFullAd = 9;       // reserved: neither posted nor handled
    static constexpr int EventCodeReInitAdmobSdk = 10;  // self-repeating every 5 s until initialised
    static constexpr int EventCodeLoadingFinish = 11;   // loading screen closed outside the privacy flow

    // ---- Configuration files ----
    static constexpr const char* ConfigFileName = "android_config.json";
    static constexpr const char* PathFolderData = "VelomarkAds/Data";          // shipped and working copy
    static constexpr const char* PathFolderDownload = "VelomarkAds/Download";  // picture cache

    // ---- Analytics categories ----
    // Each gated by the LogCtrl switch named in the comment; the others always pass.
    static constexpr const char* CategoryADPosition = "ADSDK_广告位";  // adPosition
    static constexpr const char* CategoryAD = "ADSDK_广告";
    static constexpr const char* CategoryADError = "ADSDK_广告_错误";   // adError
    static constexpr const char* CategoryADFull = "ADSDK_广告位_FULL";  // adPositionFull
    static constexpr const char* CategoryADNative = "ADSDK_广告位_NATIVE";
    static constexpr const char* CategoryADVideo = "ADSDK_广告位_VIDEO";  // adPositionVideo
    static constexpr const char* CategoryADOpenAD = "ADSDK_广告位_OPEN_AD";
    static constexpr const char* CategoryADRewardFull = "ADSDK_广告位_REWARD_FULL_AD";
    static constexpr const char* CategoryADStatistics = "ADSDK_广告统计数";  // adStatistics
    static constexpr const char* CategoryDeepLink = "ADSDK_DEEP_LINK";
    static constexpr const char* CategoryReferError = "ADSDK_REFER_ERROR";        // referError
    static constexpr const char* CategoryADTotalChance = "ADSDK_广告机会数";      // adTotalChance
    static constexpr const char* CategoryADTotalImpression = "ADSDK_广告展示数";  // adTotalImpression
    static constexpr const char* CategoryADRequest = "ADSDK_广告位_请求";         // adRequest
    static constexpr const char* CategoryADLoaded = "ADSDK_广告位_加载成功";      // adLoaded
    static constexpr const char* CategoryADClick = "ADSDK_广告位_点击";           // adClick
    static constexpr const char* CategoryADImpression = "ADSDK_广告位_显示";      // adImpression
    static constexpr const char* CategoryADConfig = "ADSDK_配置";                 // adConfig
    static constexpr const char* CategoryADStatus = "ADSDK_游戏状态";
    static constexpr const char* CategoryAdLevelFill = "ADSDK_分层_请求成功";
    static constexpr const char* CategoryAdLevelFail = "ADSDK_分层_请求失败";
    static constexpr const char* CategoryADInitStatus = "ADSDK_广告初始化状态";   // adInitStatus
    static constexpr const char* CategoryADNetWorkStatus = "ADSDK_广告网络状态";  // adNetWorkStatus
    static constexpr const char* CategoryADCustomError = "ADSDK_广告自定义错误";  // adCustomErrorStatus
    static constexpr const char* CategoryADPaid = "ADSDK_广告价值";
    static constexpr const char* CategoryTestLog = "广告插件初始化";

    // ---- Analytics actions and other texts ----
    static constexpr const char* ActionFullRequest = "全屏机会";
    static constexpr const char* ActionFullImpression = "全屏展示";
    static constexpr const char* ActionRewardedVideoRequest = "激励视频机会";
    static constexpr const char* ActionRewardedVideoImpression = "激励视频展示";
    static constexpr const char* ActionRewardFullRequest = "激励视频机会";     // same text as the rewarded video's
    static constexpr const char* ActionRewardFullImpression = "激励视频展示";  // same text as the rewarded video's
    static constexpr const char* ActionNativeRequest = "原生机会";
    static constexpr const char* ActionNativeImpression = "原生展示";
    static constexpr const char* ActionShowFull = "显示_FULL";
    static constexpr const char* ActionShowVideo = "显示_VIDEO";
    static constexpr const char* ActionShowRewardFull = "显示_REWARD_FULL";
    static constexpr const char* ActionShowOpenAD = "显示_OPEN_AD";
    static constexpr const char* ActionShowNative = "显示_NATIVE";
    static constexpr const char* ActionShowBanner = "显示_BANNER";
    static constexpr const char* ActionShowHome = "显示_HOME";
    static constexpr const char* GameOpen = "gameopen";
    static constexpr const char* CommonUserAction = "common_user_action";
    static constexpr const char* GameExist = "game_exist";
    static constexpr const char* GameStart = "game_start";
    static constexpr const char* GamePause = "game_pause";
    static constexpr const char* GameResume = "game_resume";
};

}  // namespace VelomarkAds
