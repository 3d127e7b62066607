#pragma once

#include <string>

namespace VelomarkAds {

// An advert format. Its text form names stored keys ("Full_ad_pos") and
// analytics labels, so the texts are fixed. Shared instances as in AdType.
class AdFormat {
public:
    static constexpr int FormatFull = 1;
    static constexpr int FormatVideo = 2;
    static constexpr int FormatBanner = 3;
    static constexpr int FormatOpenAd = 4;
    static constexpr int FormatRewardFull = 5;

    static const AdFormat Full;
    static const AdFormat Video;
    static const AdFormat Banner;
    static const AdFormat OpenAd;
    static const AdFormat RewardFull;

    constexpr explicit AdFormat(int value) : mValue(value) {}

    // "Full", "Video", "Banner", "Open", "RewardFull"; "UnKnow" for any other value.
    std::string ToString() const;
    static const char* Name(int value);

    bool Equals(const AdFormat& other) const { return mValue == other.mValue; }
    bool Equals(const AdFormat* other) const { return other != nullptr && Equals(*other); }
    friend bool operator==(const AdFormat& a, const AdFormat& b) { return a.mValue == b.mValue; }

    int mValue;
};

inline constexpr AdFormat AdFormat::Full{FormatFull};
inline constexpr AdFormat AdFormat::Video{FormatVideo};
inline constexpr AdFormat AdFormat::Banner{FormatBanner};
inline constexpr AdFormat AdFormat::OpenAd{FormatOpenAd};
inline constexpr AdFormat AdFormat::RewardFull{FormatRewardFull};

}  // namespace VelomarkAds
