#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace VelomarkAds {

// The server form of the ad configuration: one string per key, each section written as
// {key=value} groups. A member is none when the key is absent or null.
struct AdConfigSimple {
    std::optional<std::string> mAdCtrl;                        // "ad_ctrl"
    std::optional<std::string> mBannerCtrl;                    // "banner_ctrl"
    std::optional<std::string> mNgsCtrl;                       // "ngs_ctrl"
    std::optional<std::string> mVideoCtrl;                     // "video_ctrl"
    std::optional<std::string> mRecommendCtrl;                 // "recommend_ctrl"
    std::optional<std::string> mOpenAdsCtrl;                   // "open_ads_ctrl"
    std::optional<std::string> mRewardFullCtrl;                // "reward_full_ctrl"
    std::optional<std::string> mAdCountCtrl;                   // "ad_count_ctrl"
    std::optional<std::string> mLogCtrl;                       // "log_ctrl"
    std::optional<std::string> mAdmobPositionFullIds;          // "admob_position_mediation_full_ids"
    std::optional<std::string> mAdmobPositionVideoIds;         // "admob_position_mediation_video_ids"
    std::optional<std::string> mAdmobPositionBannerIds;        // "admob_position_mediation_banner_ids"
    std::optional<std::string> mAdmobPositionOpenAdIds;        // "admob_position_mediation_openad_ids"
    std::optional<std::string> mAdmobPositionRewardFullAdIds;  // "admob_position_mediation_reward_full_ids"
    std::optional<std::string> mAdmobPositionFullIdsTest;      // ... "_test" for the five test sets
    std::optional<std::string> mAdmobPositionVideoIdsTest;
    std::optional<std::string> mAdmobPositionBannerIdsTest;
    std::optional<std::string> mAdmobPositionOpenAdIdsTest;
    std::optional<std::string> mAdmobPositionRewardFullAdIdsTest;
    std::optional<std::string> mVersion;        // "version"
    std::optional<std::string> mRecommendJson;  // "recommend_json"

    // Reads a server answer. None for an empty document or a JSON null. Numbers and booleans
    // are taken as their text ("5", "True"); unknown keys are ignored. Throws AdConfigError for
    // text that is not JSON, a top level that is not an object, or a member holding an object
    // or an array.
    static std::optional<AdConfigSimple> FromJson(std::string_view json);
};

}  // namespace VelomarkAds
