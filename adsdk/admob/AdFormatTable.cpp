// The five rows of the format table: every text, label and rule in which the formats differ.

#include "adsdk/admob/AdFormatTable.h"

#include "adsdk/admob/AdMobAd.h"

namespace VelomarkAds {

// The ports are defined in another translation unit. A const object at namespace scope has
// internal linkage by default, so the extern declaration is what lets the `.port` entries below
// bind to them. The rows take just the address of a port, so they don't depend on the order in
// which the two units initialise their objects.
extern const AdFormatPort kFullPort;
extern const AdFormatPort kVideoPort;
extern const AdFormatPort kBannerPort;
extern const AdFormatPort kOpenPort;
extern const AdFormatPort kRewardFullPort;

namespace {

// Turns a pointer to one of the control blocks into a plain function that fits the row's
// `settings` slot. The blocks are separate types that share field names, so the template is
// compiled once per block, and a block without one of the load fields would fail to compile here.
// An empty optional tells the caller that the format has no load rules, which is not the same as
// five zeros.
template <auto Block>
std::optional<LoadSettings> SettingsOf(const AdConfig& config) {
    // Binds to the optional by reference, so the control block is not copied just to be read.
    const auto& block = config.*Block;
    if (!block) return std::nullopt;  // no control block: nothing to load by
    // The braces fill LoadSettings by position. Its five members have the same type, so two
    // swapped values would still compile: this order has to follow the struct's declaration.
    return LoadSettings{block->adMaxCacheCount, block->adLoopIntervalTime, block->adRequestTimeOut, block->adRetryCount,
                        block->adRequestMinInterval};
}

}  // namespace

// clang-format off
const AdFormatRow kFullRow{
    .tag = "Full", .format = AdFormat::Full, .fixedType = nullptr, .fullScreen = true, .rewarded = false,
    .enabled = &AdMobAd::mEnableFull, .loadState = &AdMobAd::mFullAdLoadState,
    .lastRequestTimes = &AdMobAd::mFullIdLastRequestTimeMap, .placementName = &AdMobAd::mFullAdName,
    .settings = SettingsOf<&AdConfig::mNgsCtrl>, .ids = &AdConfig::GetAdmobFullAdIds,
    .networkAction = "请求FULL",
    .cycleRestartText = "AdMob全屏一轮结束，重新请求", .timeoutText = "AdMob全屏请求超时，请求下一个",
    .retryStopsAfterExceeding = false, .beforeRequestText = nullptr,
    .reportsFirstLoadFailure = true, .customLoadError = "LOAD_FULL", .customFailError = "FAIL_FULL",
    .stampsLoadedTime = true, .successResetsIndex = false, .failedLoadHandlerResetsIndex = false,
    .failureRaisesIndexFirst = false,
    .successText = "AdMob全屏请求成功，重置", .failNextText = "AdMob全屏请求失败，请求下一个",
    .failNextAddsMessage = false, .cycleEndText = "AdMob全屏请求一轮结束",
    .reuseLogPrefix = "Reuse Full Ad, position=", .idleCleanup = IdleCleanup::DestroyAd,
    .showLabel = "显示_FULL", .placementCategory = "ADSDK_广告位_FULL", .closeText = "AdMob全屏关闭，重新请求",
    .failedShowText = "显示FULL AD失败, ", .paidPrefix = "全屏价值:",
    .port = &kFullPort,
};

// Designated initialisers have to keep the declaration order of AdFormatRow. The retry limit here
// has to be exceeded, not just reached: with adRetryCount 2 a third failed cycle is still run,
// while kFullRow stops after the second. failNextText ends in a colon because failNextAddsMessage
// appends the error text to it.
const AdFormatRow kVideoRow{
    .tag = "Video", .format = AdFormat::Video, .fixedType = nullptr, .fullScreen = true, .rewarded = true,
    .enabled = &AdMobAd::mEnableVideo, .loadState = &AdMobAd::mVideoAdLoadState,
    .lastRequestTimes = &AdMobAd::mVideoLastRequestTimeMap, .placementName = &AdMobAd::mVideoAdName,
    .settings = SettingsOf<&AdConfig::mVideoCtrl>, .ids = &AdConfig::GetAdmobVideoAdIds,
    .networkAction = "请求Video",
    .cycleRestartText = "AdMob视频一轮结束，重新请求", .timeoutText = "AdMob视频请求超时，请求下一个",
    .retryStopsAfterExceeding = true, .beforeRequestText = "开始请求视频广告 index:",
    .reportsFirstLoadFailure = false, .customLoadError = "LOAD_VIDEO", .customFailError = "FAIL_VIDEO",
    .stampsLoadedTime = false, .successResetsIndex = false, .failedLoadHandlerResetsIndex = true,
    .failureRaisesIndexFirst = false,
    .successText = "AdMob视频请求成功，重置", .failNextText = "AdMob视频请求失败，请求下一个:",
    .failNextAddsMessage = true, .cycleEndText = "AdMob视频请求一轮结束",
    .reuseLogPrefix = "Reuse Video Ad, position=", .idleCleanup = IdleCleanup::KeepAd,
    .showLabel = "显示_VIDEO", .placementCategory = "ADSDK_广告位_VIDEO", .closeText = "AdMob视频关闭，重新请求",
    .failedShowText = "显示Video AD失败, ", .paidPrefix = "激励视频价值:",
    .port = &kVideoPort,
};

// The banner has no placement name, show label, category or close text, so code that reads those
// fields must test the pointer first. failureRaisesIndexFirst moves the waterfall on before the
// listener is called, so a listener that throws cannot leave the index on the failed unit.
// DestroyIfUnshown spares a view that is still on screen.
const AdFormatRow kBannerRow{
    .tag = "Banner", .format = AdFormat::Banner, .fixedType = nullptr, .fullScreen = false, .rewarded = false,
    .enabled = &AdMobAd::mEnableBanner, .loadState = &AdMobAd::mBannerLoadState,
    .lastRequestTimes = &AdMobAd::mBannerLastRequestTimeMap, .placementName = nullptr,
    .settings = SettingsOf<&AdConfig::mBannerCtrl>, .ids = &AdConfig::GetAdmobBannerAdIds,
    .networkAction = "请求Banner",
    .cycleRestartText = "AdMobBanner一轮结束，重新请求", .timeoutText = "AdMobBanner请求超时，请求下一个",
    .retryStopsAfterExceeding = true, .beforeRequestText = "开始请求Banner广告 index:",
    .reportsFirstLoadFailure = true, .customLoadError = "LOAD_BANNER", .customFailError = "FAIL_BANNER",
    .stampsLoadedTime = false, .successResetsIndex = true, .failedLoadHandlerResetsIndex = true,
    .failureRaisesIndexFirst = true,
    .successText = "AdMobBanner请求成功，重置", .failNextText = "AdMobBanner请求失败，请求下一个",
    .failNextAddsMessage = false, .cycleEndText = "AdMobBanner请求一轮结束",
    .reuseLogPrefix = "Reuse Banner Ad, position=", .idleCleanup = IdleCleanup::DestroyIfUnshown,
    .showLabel = nullptr, .placementCategory = nullptr, .closeText = nullptr,
    .failedShowText = nullptr, .paidPrefix = "Banner价值:",
    .port = &kBannerPort,
};

// A null paidPrefix means that paid events are not subscribed for this format, so no value report
// comes from it. Success sets the index back to 0 and the next scan starts again at the first
// unit, while kFullRow leaves the index at the unit that loaded.
const AdFormatRow kOpenRow{
    .tag = "Open", .format = AdFormat::OpenAd, .fixedType = nullptr, .fullScreen = true, .rewarded = false,
    .enabled = &AdMobAd::mEnableOpenAd, .loadState = &AdMobAd::mOpenAdLoadState,
    .lastRequestTimes = &AdMobAd::mOpenLastRequestTimeMap, .placementName = &AdMobAd::mOpenAdName,
    .settings = SettingsOf<&AdConfig::mOpenAdsCtrl>, .ids = &AdConfig::GetAdmobOpenAdIds,
    .networkAction = "请求Open",
    .cycleRestartText = "AdMob开屏一轮结束，重新请求", .timeoutText = "AdMob开屏请求超时，请求下一个",
    .retryStopsAfterExceeding = false, .beforeRequestText = nullptr,
    .reportsFirstLoadFailure = true, .customLoadError = "LOAD_OPEN", .customFailError = "FAIL_OPEN",
    .stampsLoadedTime = true, .successResetsIndex = true, .failedLoadHandlerResetsIndex = true,
    .failureRaisesIndexFirst = false,
    .successText = "AdMob全屏请求成功，重置", .failNextText = "AdMob开屏请求失败，请求下一个",
    .failNextAddsMessage = false, .cycleEndText = "AdMob开屏请求一轮结束",
    .reuseLogPrefix = "Reuse Open Ad, position=", .idleCleanup = IdleCleanup::DropReference,
    .showLabel = "显示_OPEN_AD", .placementCategory = "ADSDK_广告位_OPEN_AD", .closeText = "AdMob开屏关闭，重新请求",
    .failedShowText = "显示OPEN AD失败, ", .paidPrefix = nullptr,
    .port = &kOpenPort,
};

// fixedType gives the responses of this format one type, whatever network filled them. The row
// holds its address, so the value is read at use and not while the table is initialised. With null
// custom error labels and reportsFirstLoadFailure off, a failed load produces neither of those
// reports.
const AdFormatRow kRewardFullRow{
    .tag = "RewardFull", .format = AdFormat::RewardFull, .fixedType = &AdType::AdmobRewardFull, .fullScreen = true,
    .rewarded = true,
    .enabled = &AdMobAd::mEnableRewardFull, .loadState = &AdMobAd::mRewardFullLoadState,
    .lastRequestTimes = &AdMobAd::mRewardFullLastRequestTimeMap, .placementName = &AdMobAd::mRewardFullAdName,
    .settings = SettingsOf<&AdConfig::mRewardFullCtrl>, .ids = &AdConfig::GetAdmobRewardFullAdIds,
    .networkAction = "请求RewardFULL",
    .cycleRestartText = "AdMob激励全屏一轮结束，重新请求", .timeoutText = "AdMob激励全屏请求超时，请求下一个",
    .retryStopsAfterExceeding = false, .beforeRequestText = nullptr,
    .reportsFirstLoadFailure = false, .customLoadError = nullptr, .customFailError = nullptr,
    .stampsLoadedTime = false, .successResetsIndex = true, .failedLoadHandlerResetsIndex = true,
    .failureRaisesIndexFirst = false,
    .successText = "AdMob激励全屏请求成功，重置", .failNextText = "AdMob激励全屏请求失败，请求下一个:",
    .failNextAddsMessage = true, .cycleEndText = "AdMob激励全屏请求一轮结束",
    .reuseLogPrefix = "Reuse Reward Full Ad, position=", .idleCleanup = IdleCleanup::DropReference,
    .showLabel = "显示_REWARD_FULL", .placementCategory = "ADSDK_广告位_REWARD_FULL_AD",
    .closeText = "AdMob激励全屏关闭，重新请求", .failedShowText = "显示激励全屏 AD失败, ", .paidPrefix = "激励全屏价值:",
    .port = &kRewardFullPort,
};
// clang-format on

}  // namespace VelomarkAds
