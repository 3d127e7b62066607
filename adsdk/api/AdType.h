/*
 * Wraps one integer code for network and format in a small value class, so an ad event can carry
 * both in a single argument. Switches work on the Type constants, as AdStateListener does to
 * derive the format, while code that passes a type along can use the shared instances. Equality
 * and text depend on mValue alone, so an object built from a raw int equals the shared one with
 * the same code.
 */
#pragma once

#include <string>

namespace VelomarkAds {

// The kind of an advert (network and format) as the ad layer reports it. Plain value object;
// the shared instances below exist once per value and are constant-initialised, so they are
// usable from any static initialiser and any thread.
class AdType {
public:
    // The codes have gaps and are not grouped by network or format, so both are found by switch,
    // not by arithmetic. A new code must be unique and needs a case in Name, and one in
    // AdStateListener::GetAdFormatByAdType if it has a format.
    static constexpr int TypeAdmobBanner = 1;
    static constexpr int TypeAdmobFull = 4;
    static constexpr int TypeFacebookBanner = 5;
    static constexpr int TypeFacebookFull = 7;
    static constexpr int TypeRecommendFull = 13;
    static constexpr int TypeAdmobRewardVideo = 16;
    static constexpr int TypeFacebookRewardVideo = 20;
    static constexpr int TypeFacebookOpenAd = 21;
    static constexpr int TypeUnityFull = 27;
    static constexpr int TypeUnityRewardVideo = 28;
    static constexpr int TypeUnityOpenAd = 30;
    static constexpr int TypeUnityBanner = 35;
    static constexpr int TypeAdmobOpenAD = 36;
    static constexpr int TypeRecommendBanner = 37;
    static constexpr int TypeRecommendUnity = 39;
    static constexpr int TypeAdmobRewardFull = 40;
    static constexpr int TypeFacebookRewardFull = 41;
    static constexpr int TypeUnityRewardFull = 42;

    // Declared here but defined after the class, because AdType is still incomplete inside its own
    // body and cannot be constructed there.
    static const AdType AdmobBanner;
    static const AdType AdmobFull;
    static const AdType FacebookBanner;
    static const AdType FacebookFull;
    static const AdType RecommendFull;
    static const AdType AdmobRewardVideo;
    static const AdType FacebookRewardVideo;
    static const AdType FacebookOpenAd;
    static const AdType UnityFull;
    static const AdType UnityRewardVideo;
    static const AdType UnityOpenAd;
    static const AdType UnityBanner;
    static const AdType AdmobOpenAd;
    static const AdType RecommendBanner;
    static const AdType RecommendUnity;
    static const AdType AdmobRewardFull;
    static const AdType FacebookRewardFull;
    static const AdType UnityRewardFull;

    // Accepts any int unchecked: AdType(2) compiles, prints "UnKnow" and maps to no format. Being
    // explicit, it keeps a bare int from silently becoming an ad type.
    constexpr explicit AdType(int value) : mValue(value) {}

    // "ADMOB_FULL" and so on; "UnKnow" for a value without a name.
    std::string ToString() const;
    static const char* Name(int value);

    bool Equals(const AdType& other) const { return mValue == other.mValue; }
    // Null compares as unequal instead of being dereferenced.
    bool Equals(const AdType* other) const { return other != nullptr && Equals(*other); }
    friend bool operator==(const AdType& a, const AdType& b) { return a.mValue == b.mValue; }

    int mValue;
};

// With inline, many source files can include these definitions and still share one object per
// constant.
inline constexpr AdType AdType::AdmobBanner{TypeAdmobBanner};
inline constexpr AdType AdType::AdmobFull{TypeAdmobFull};
inline constexpr AdType AdType::FacebookBanner{TypeFacebookBanner};
inline constexpr AdType AdType::FacebookFull{TypeFacebookFull};
inline constexpr AdType AdType::RecommendFull{TypeRecommendFull};
inline constexpr AdType AdType::AdmobRewardVideo{TypeAdmobRewardVideo};
inline constexpr AdType AdType::FacebookRewardVideo{TypeFacebookRewardVideo};
inline constexpr AdType AdType::FacebookOpenAd{TypeFacebookOpenAd};
inline constexpr AdType AdType::UnityFull{TypeUnityFull};
inline constexpr AdType AdType::UnityRewardVideo{TypeUnityRewardVideo};
inline constexpr AdType AdType::UnityOpenAd{TypeUnityOpenAd};
inline constexpr AdType AdType::UnityBanner{TypeUnityBanner};
inline constexpr AdType AdType::AdmobOpenAd{TypeAdmobOpenAD};
inline constexpr AdType AdType::RecommendBanner{TypeRecommendBanner};
inline constexpr AdType AdType::RecommendUnity{TypeRecommendUnity};
inline constexpr AdType AdType::AdmobRewardFull{TypeAdmobRewardFull};
inline constexpr AdType AdType::FacebookRewardFull{TypeFacebookRewardFull};
inline constexpr AdType AdType::UnityRewardFull{TypeUnityRewardFull};

}  // namespace VelomarkAds
