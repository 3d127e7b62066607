/*
 * Turns the numeric values of ad types and formats, and the two recommended-ad enums, into fixed
 * texts. The classes do it in a static Name that takes a bare int, which ToString wraps in a
 * std::string; the enums use free functions that return the literal directly. Each switch ends in
 * "UnKnow", so callers never get null.
 */
#include "adsdk/api/AdType.h"
#include "adsdk/api/AdFormat.h"
#include "adsdk/api/RecommendType.h"

namespace VelomarkAds {

// The result is a string literal: it stays valid for the whole run and must not be freed.
const char* AdType::Name(int value) {
    switch (value) {
        case TypeAdmobBanner: return "ADMOB_BANNER";
        case TypeAdmobFull: return "ADMOB_FULL";
        case TypeFacebookBanner: return "FACEBOOK_BANNER";
        case TypeFacebookFull: return "FACEBOOK_FULL";
        case TypeRecommendFull: return "RECOMMEND_FULL";
        case TypeAdmobRewardVideo: return "ADMOB_VIDEO";
        case TypeFacebookRewardVideo: return "FACEBOOK_VIDEO";
        case TypeFacebookOpenAd: return "FACEBOOK_OPEN_AD";
        case TypeUnityFull: return "UNITY_FULL";
        case TypeUnityRewardVideo: return "UNITY_VIDEO";
        case TypeUnityOpenAd: return "UNITY_OPEN_AD";
        case TypeUnityBanner: return "UNITY_BANNER";
        case TypeAdmobOpenAD: return "ADMOB_OPEN_AD";
        case TypeRecommendBanner: return "RECOMMEND_BANNER";
        case TypeRecommendUnity: return "RECOMMEND_UNITY";
        case TypeAdmobRewardFull: return "ADMOB_REWARDED_INTERSTITIAL";
        case TypeFacebookRewardFull: return "FACEBOOK_REWARD_INTERSTITIAL";
        case TypeUnityRewardFull: return "UNITY_REWARD_INTERSTITIAL";
        default: return "UnKnow";
    }
}

std::string AdType::ToString() const { return Name(mValue); }

const char* AdFormat::Name(int value) {
    switch (value) {
        case FormatFull: return "Full";
        case FormatVideo: return "Video";
        case FormatBanner: return "Banner";
        // The text is shorter than the constant's name: code 4 gives "Open", not "OpenAd".
        case FormatOpenAd: return "Open";
        case FormatRewardFull: return "RewardFull";
        default: return "UnKnow";
    }
}

std::string AdFormat::ToString() const { return Name(mValue); }

const char* ToString(RecommendType type) {
    switch (type) {
        case RecommendType::Full: return "Full";
        case RecommendType::Custom: return "Custom";
    }
    // Reached for a value that no case names. Leaving out a default label lets compilers warn when
    // an enumerator has no case.
    return "UnKnow";
}

const char* ToString(RecommendImgType type) {
    switch (type) {
        case RecommendImgType::Full: return "Full";
        case RecommendImgType::Custom: return "Custom";
        case RecommendImgType::Icon: return "Icon";
    }
    return "UnKnow";
}

}  // namespace VelomarkAds
